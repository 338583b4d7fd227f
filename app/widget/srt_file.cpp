#include "widget/srt_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <optional>

#include "widget/srt_parser.h"

namespace app {

namespace {

SrtParseError tooLarge(const QString& path) {
    return SrtParseError(0, "subtitle file too large (over " + std::to_string(kMaxSubtitleFileSize / (1024 * 1024)) +
                                " MiB): " + path.toStdString());
}

std::vector<Subtitle> readAndParse(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw SrtParseError(0, "cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    // A file picked by mistake may be huge: refuse it before reading it. The parse reads at
    // most one byte past the limit, which also catches a file that grows, or one whose size
    // the system does not tell.
    if (file.size() > kMaxSubtitleFileSize) throw tooLarge(path);
    try {
        return parseSrt(file, path, kMaxSubtitleFileSize);
    } catch (const SrtSourceTooLarge&) {
        throw tooLarge(path);
    }
}

// Runs the read and the parse on a pool thread and resumes the waiting coroutine on the UI
// thread, through a queued call on the application object.
class ParseOffThread {
public:
    explicit ParseOffThread(QString path) : _path(std::move(path)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter) {
        QPointer<QCoreApplication> application = QCoreApplication::instance();
        QThreadPool::globalInstance()->start([this, waiter, application] {
            try {
                _result = readAndParse(_path);
            } catch (...) {
                _error = std::current_exception();
            }
            if (application)
                QMetaObject::invokeMethod(
                    application, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        });
    }

    std::vector<Subtitle> await_resume() {
        if (_error) std::rethrow_exception(_error);
        return std::move(*_result);
    }

private:
    QString _path;
    std::optional<std::vector<Subtitle>> _result;
    std::exception_ptr _error;
};

QCoro::Task<std::vector<Subtitle>> parseOffThread(QString path) {
    // A named awaiter: GCC 12 may destroy a temporary one with a non-trivial destructor twice.
    ParseOffThread parse(std::move(path));
    co_return co_await parse;
}

}  // namespace

QCoro::Task<std::vector<Subtitle>> parseSrtFile(QString path) {
    return parseOffThread(std::move(path));
}

}  // namespace app
