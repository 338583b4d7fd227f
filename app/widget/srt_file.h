#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <vector>

#include "widget/subtitle.h"

namespace app {

// Subtitle files larger than this are refused unread.
inline constexpr qint64 kMaxSubtitleFileSize = 64LL * 1024 * 1024;

// The page's parse of a subtitle file: reads and parses it off the UI thread and completes
// on the UI thread with the cues in file order, or fails with an SrtParseError (an unreadable
// file, and one over kMaxSubtitleFileSize, included). Prints and shows nothing. Parses under
// way at once share nothing.
QCoro::Task<std::vector<Subtitle>> parseSrtFile(QString path);

}  // namespace app
