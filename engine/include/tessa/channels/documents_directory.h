#pragma once

#include <tessa/engine/method_table.h>

// The documents directory channel: the app-private folder where imported files are kept.
namespace tessa::channels::documents_directory {

inline constexpr QLatin1StringView kName{"tessa/documents_directory"};

// Its path, created if missing.
using GetApplicationDocumentsDirectory = tessa::Method<"getApplicationDocumentsDirectory", QString>;

using Methods = tessa::MethodTable<GetApplicationDocumentsDirectory>;

}  // namespace tessa::channels::documents_directory
