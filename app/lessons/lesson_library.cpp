#include "lessons/lesson_library.h"

#include <tessa/engine/unawaited.h>

#include <QStringList>
#include <functional>

#include "platform/console.h"
#include "platform/documents_directory.h"
#include "platform/file_system.h"
#include "subtitles/srt_file.h"
#include "zel_database/src/preference/preference_db.h"

namespace app {

namespace {

// Where a file taken in goes: the documents folder, "/" and the file's own name.
QString targetIn(const QString& documents, const QString& picked) {
    return documents + QLatin1Char('/') + fileNameOf(picked);
}

// The path of the last listed file whose base name is `name`, or none.
std::optional<QString> lastNamed(const std::vector<FileDataModel>& files, const QString& name) {
    std::optional<QString> found;
    for (const FileDataModel& file : files)
        if (file.fileName == name) found = file.videoName;
    return found;
}

// The files of `directory` that `keep` takes, in the order of the listing.
QCoro::Task<std::vector<QString>> filesIn(QString directory, std::function<bool(const QString& path)> keep) {
    const std::vector<DirectoryEntry> entries = co_await FileSystem::instance().list(directory);
    std::vector<QString> files;
    for (const DirectoryEntry& entry : entries)
        if (entry.isFile && keep(entry.path)) files.push_back(entry.path);
    co_return files;
}

std::function<bool(const QString&)> endingIn(QString extension) {
    return [extension](const QString& path) { return hasExtension(path, extension); };
}

std::function<bool(const QString&)> ofKind(LessonFileKind kind) {
    return [kind](const QString& path) { return lessonFileKind(path) == kind; };
}

// One record per file of the documents folder that `keep` takes, each written on the console.
QCoro::Task<std::vector<FileDataModel>> recordsOf(std::function<bool(const QString& path)> keep) {
    const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
    const std::vector<QString> files = co_await filesIn(documents, std::move(keep));
    std::vector<FileDataModel> models;
    models.reserve(files.size());
    for (const QString& path : files) {
        Console::writeLine(QStringLiteral("Found file in App Docs: ") + path);
        models.push_back(FileDataModel{baseName(path), path, std::nullopt});
    }
    co_return models;
}

// The names, inside the documents folder, of the lesson's files of that kind; without any, the
// name it would have with `extension`.
QCoro::Task<QStringList> filesOfLesson(QString name, LessonFileKind kind, QString extension) {
    QStringList files;
    try {
        const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
        for (const QString& path : co_await filesIn(documents, ofKind(kind)))
            if (baseName(path) == name) files << fileNameOf(path);
    } catch (...) {
        // The deletion meets the same failure and reports it.
    }
    if (files.isEmpty()) files << name + QLatin1Char('.') + extension;
    co_return files;
}

}  // namespace

QCoro::Task<std::vector<QString>> LessonLibrary::findFilesWithExtension(QString directory, QString extension) {
    return filesIn(std::move(directory), endingIn(std::move(extension)));
}

QCoro::Task<std::vector<FileDataModel>> LessonLibrary::findFilesInAppDocuments(QString extension) {
    return recordsOf(endingIn(std::move(extension)));
}

QCoro::Task<std::vector<FileDataModel>> LessonLibrary::records() {
    return recordsOf(ofKind(LessonFileKind::video));
}

QCoro::Task<std::optional<QString>> LessonLibrary::rememberedLesson() {
    const QVariant name = co_await ZelPreferenceDBManager::getData(preference_keys::clickKey, QString());
    if (!name.isValid()) co_return std::nullopt;
    co_return name.toString();
}

QCoro::Task<std::optional<FileDataModel>> LessonLibrary::lessonToRestore(std::optional<QString> remembered) {
    const std::vector<FileDataModel> videos = co_await records();
    if (!remembered) co_return std::nullopt;
    // The last listed match wins.
    const std::optional<QString> path = lastNamed(videos, *remembered);
    if (!path) co_return std::nullopt;
    co_return FileDataModel{*remembered, *path, std::nullopt};
}

QCoro::Task<std::optional<QString>> LessonLibrary::subtitleFileOf(QString name) {
    const std::vector<FileDataModel> files = co_await recordsOf(ofKind(LessonFileKind::subtitles));
    co_return lastNamed(files, name);
}

QCoro::Task<bool> LessonLibrary::hasVideoOf(FileDataModel record) {
    return FileSystem::instance().exists(record.videoName);
}

QCoro::Task<std::vector<Subtitle>> LessonLibrary::readSubtitles(QString path) {
    // SRT is the only layout read.
    return parseSrtFile(std::move(path));
}

QCoro::Task<bool> LessonLibrary::canImport(QString path) {
    co_return !co_await FileSystem::instance().isSpecialFile(std::move(path));
}

QCoro::Task<QString> LessonLibrary::importVideo(QString picked) {
    try {
        // Finding where to copy to is part of the copy: its failure is one too.
        const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
        const QString target = targetIn(documents, picked);
        co_await FileSystem::instance().copy(picked, target);
        Console::writeLine(QStringLiteral("文件已复制到: ") + target);
        const QString name = baseName(target);
        co_await updateVideoKey(name);
        co_return name;
    } catch (...) {
        Console::writeLine(QStringLiteral("复制文件时出错: ") + tessa::describeError(std::current_exception()));
        throw;
    }
}

QCoro::Task<> LessonLibrary::importSubtitleFile(QString picked) {
    try {
        const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
        const QString target = targetIn(documents, picked);
        co_await FileSystem::instance().copy(picked, target);
        Console::writeLine(QStringLiteral("文件已复制到: ") + target);
    } catch (...) {
        Console::writeLine(QStringLiteral("复制文件时出错: ") + tessa::describeError(std::current_exception()));
    }
}

void LessonLibrary::remember(QString name) {
    tessa::unawaited(ZelPreferenceDBManager::saveData(preference_keys::clickKey, std::move(name)));
}

QCoro::Task<> LessonLibrary::removeLeftovers() {
    try {
        const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
        co_await FileSystem::instance().removeLeftovers(documents);
    } catch (...) {
    }
}

QCoro::Task<> LessonLibrary::deleteFile(QString fileName) {
    QString failure;
    try {
        const QString directory = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
        const QString path = directory + QLatin1Char('/') + fileName;
        if (co_await FileSystem::instance().exists(path)) {
            co_await FileSystem::instance().remove(path);
            Console::writeLine(QStringLiteral("文件删除成功: ") + path);
        } else {
            Console::writeLine(QStringLiteral("文件不存在: ") + path);
        }
    } catch (...) {
        failure = tessa::describeError(std::current_exception());
    }
    if (!failure.isNull()) Console::writeLine(QStringLiteral("删除文件时出错: ") + failure);
}

QCoro::Task<> LessonLibrary::deleteLesson(QString name) {
    // The video first, then its subtitle file.
    for (const QString& file : co_await filesOfLesson(name, LessonFileKind::video, kVideoExtension))
        co_await deleteFile(file);
    for (const QString& file : co_await filesOfLesson(name, LessonFileKind::subtitles, kSubtitleExtension))
        co_await deleteFile(file);
    // "click_key" goes only when it names this lesson: deleting another must not make the open
    // one forget its cues.
    const QVariant current = co_await ZelPreferenceDBManager::getData(preference_keys::clickKey, QString());
    if (current.isValid() && current.toString() == name)
        tessa::unawaited(ZelPreferenceDBManager::removeData(preference_keys::clickKey));
    tessa::unawaited(ZelPreferenceDBManager::removeData(preference_keys::clickKeyFor(name)));
}

}  // namespace app
