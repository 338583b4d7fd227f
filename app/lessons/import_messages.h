#pragma once

#include <QString>
#include <exception>

namespace app {

// What the user is told when a lesson's file cannot be taken in, from the error that stopped it.

// Why a copy into the documents folder failed, in a few words ("磁盘空间不足"); the error's own
// text when the system gave no reason.
QString copyFailureReason(const std::exception_ptr& error);

// Why the subtitle file at `path` was refused: where a cue breaks the layout, by its line, or
// what kept the file from being read ("字幕无法读取: 第 12 行格式不对").
QString subtitleRefusal(const std::exception_ptr& error, const QString& path);

}  // namespace app
