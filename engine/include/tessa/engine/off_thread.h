#pragma once

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <exception>
#include <optional>
#include <utility>

#include "tessa/engine/completion.h"

namespace tessa {

// Runs `work` on a pool thread. The caller resumes on a later turn of the UI thread, with what
// `work` returned or with what it threw.
template <typename Work, typename R = std::invoke_result_t<Work>>
QCoro::Task<R> offThread(Work work) {
    Completer<R> done;  // settled on the UI thread only
    QPointer<QCoreApplication> application = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([work = std::move(work), done, application]() mutable {
        std::optional<R> value;
        std::exception_ptr error;
        try {
            value.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        if (!application) return;
        QMetaObject::invokeMethod(
            application,
            [done, value = std::move(value), error]() mutable {
                if (error)
                    done.fail(error);
                else
                    done.complete(std::move(*value));
            },
            Qt::QueuedConnection);
    });
    const Future<R> result = done.future();
    co_return co_await result;
}

}  // namespace tessa
