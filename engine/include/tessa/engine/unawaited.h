#pragma once

#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

#include "tessa/engine/export.h"

namespace tessa {

// Starts an asynchronous operation that nobody waits for. A failure is reported on the
// console as an unhandled error, the way an unwaited asynchronous error surfaces.
TESSA_ENGINE_EXPORT void unawaited(QCoro::Task<> task);

// The console line for an unhandled error, and the text of an exception.
TESSA_ENGINE_EXPORT void reportUnhandledError(std::exception_ptr error);
TESSA_ENGINE_EXPORT QString describeError(std::exception_ptr error);

}  // namespace tessa
