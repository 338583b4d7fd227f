#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>
#include <vector>

#include "lessons/file_data_model.h"
#include "lessons/lesson_files.h"
#include "subtitles/subtitle.h"

namespace app {

// The lessons in the application's documents folder, and the only code that reads or writes that
// folder: what is there, what comes in, what goes, and which lesson was open last. A lesson is
// known by its video's base name; its subtitle file is the one with the same base name.
//
// It holds no state of its own: the folder comes from DocumentsDirectory, the files are reached
// through FileSystem, the records are the store's keys ("video_key", "click_key" and
// "click_key_" + name). So every operation may run on after the page that started it is gone.
// File operations say on the console what they did; what the user is told is the caller's.
class LessonLibrary {
public:
    // Finding lessons --------------------------------------------------------------------

    // The entries of `directory` that are files whose path ends in `extension` (in any letter
    // case), in the order of the listing. Fails when the directory cannot be listed.
    static QCoro::Task<std::vector<QString>> findFilesWithExtension(QString directory, QString extension);
    // One record per file of the documents folder whose path ends in `extension`, in the order
    // of the listing, each written on the console ("Found file in App Docs: " and its path).
    static QCoro::Task<std::vector<FileDataModel>> findFilesInAppDocuments(QString extension);
    // The play records: one per video in the documents folder, in the order of the listing.
    static QCoro::Task<std::vector<FileDataModel>> records();
    // The name of the lesson remembered as the one open ("click_key"), or none.
    static QCoro::Task<std::optional<QString>> rememberedLesson();
    // The lesson to open at start for the name `remembered`: the last listed video of that base
    // name; none when nothing is remembered or its video is not there. Lists the videos either way.
    static QCoro::Task<std::optional<FileDataModel>> lessonToRestore(std::optional<QString> remembered);
    // The path of the lesson's subtitle file (the last listed one with the base name `name`), or
    // none.
    static QCoro::Task<std::optional<QString>> subtitleFileOf(QString name);
    // Whether the record's video is still there (the records sheet lists what was there when
    // it opened).
    static QCoro::Task<bool> hasVideoOf(FileDataModel record);
    // The cues of the subtitle file at `path`, in file order. Fails as parseSrtFile does (an
    // SrtParseError), and reports nothing itself.
    static QCoro::Task<std::vector<Subtitle>> readSubtitles(QString path);

    // Taking files in --------------------------------------------------------------------

    // Whether the file at `path` may be taken in: a regular file. A FIFO would hold the open
    // and the copy for good, a device would be copied until the disk is full.
    static QCoro::Task<bool> canImport(QString path);
    // Copies the video at `picked` into the documents folder under its own file name (replacing
    // a file there) and adds its base name to the imported videos ("video_key"); the base name,
    // for the caller to remember once it opens it. When the copy or the update fails:
    // "复制文件时出错: " and the error on the console, and the error is thrown; the list is not
    // written then.
    static QCoro::Task<QString> importVideo(QString picked);
    // Copies the subtitle file at `picked` in under its own file name; writes no record. Never
    // fails: the outcome is a console line.
    static QCoro::Task<> importSubtitleFile(QString picked);
    // Remembers the lesson `name` as the one open now, to be restored at the next start (not
    // waited for).
    static void remember(QString name);
    // Removes from the documents folder what copies of a killed player left there. Never fails:
    // they are hidden and never listed.
    static QCoro::Task<> removeLeftovers();

    // Deleting ---------------------------------------------------------------------------

    // Deletes `fileName` from the documents folder. Never fails: "文件删除成功: ", "文件不存在: "
    // or "删除文件时出错: " on the console.
    static QCoro::Task<> deleteFile(QString fileName);
    // Deletes the lesson `name`: its videos, then its subtitle files (each of its base name, in
    // any letter case of the extension; without any, the one it would have, so the console says
    // it is not there), then its remembered cue, and "click_key" when it names this lesson.
    // "video_key" keeps the name. Never fails.
    static QCoro::Task<> deleteLesson(QString name);
};

}  // namespace app
