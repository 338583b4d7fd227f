/*
 * Runs tasks nobody awaits and keeps their failures visible. unawaited() hands the task to a
 * wrapper coroutine, whose catch-all passes an exception to reportUnhandledError(), which writes
 * describeError()'s text to stderr.
 */
#include "tessa/engine/unawaited.h"

#include <cstdio>

#include "tessa/engine/errors.h"

namespace tessa {

namespace {
QCoro::Task<> runReportingErrors(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}
}  // namespace

void unawaited(QCoro::Task<> task) {
    // The wrapping coroutine starts at once and owns `task`; dropping its handle detaches it.
    runReportingErrors(std::move(task));
}

// Rethrowing is how the stored exception's type is recovered. A null pointer throws nothing and
// falls through to the empty string at the end.
QString describeError(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PlatformError& e) {
        return QStringLiteral("PlatformException(%1, %2)").arg(e.code(), e.message());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return QString();
}

void reportUnhandledError(std::exception_ptr error) {
    const QByteArray line = "Unhandled Exception: " + describeError(error).toUtf8() + "\n";
    std::fwrite(line.constData(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tessa
