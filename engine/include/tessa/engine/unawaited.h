#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>

#include "tessa/engine/export.h"

namespace tessa {

// A GCC 12 fault with coroutines: an awaiter with a non-trivial destructor created as a
// braced temporary inside a co_await expression (`co_await Awaiter{...}`) is destroyed
// twice (AddressSanitizer reports a double free). Name such awaiters as locals first:
//     auto finished = qCoro(object, &Class::signal);
//     co_await finished;
// A co_await inside an if condition and string literals in braced lists inside coroutine
// bodies were checked too and are compiled correctly.

// Starts an asynchronous operation that nobody waits for. A failure is reported on the
// console as an unhandled error, the way an unwaited asynchronous error surfaces.
TESSA_ENGINE_EXPORT void unawaited(QCoro::Task<> task);

// The console line for an unhandled error, and the text of an exception.
TESSA_ENGINE_EXPORT void reportUnhandledError(std::exception_ptr error);
TESSA_ENGINE_EXPORT QString describeError(std::exception_ptr error);

}  // namespace tessa
