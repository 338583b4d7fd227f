#pragma once

#include <tessa/engine/completion.h>

namespace toolkit {

// The toolkit's routes and overlays complete through the program's one completion.
using tessa::Completer;
using tessa::Done;
using tessa::Future;

}  // namespace toolkit
