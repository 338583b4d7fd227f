#pragma once

// The task helpers live in tests/support/task_runner.h; this name is kept for the tests that include it.
#include "support/task_runner.h"
