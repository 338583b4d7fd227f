#pragma once

#include <tessa/engine/method_table.h>

// Files handed to the running player by a later start of the program ("tessa-player FILE" while
// a player runs). The host keeps them until App takes them, so none is lost while App starts.
// An empty event is sent on kEvents whenever files wait to be taken.
namespace tessa::channels::outside_files {

inline constexpr QLatin1StringView kName{"tessa/outside_files"};
inline constexpr QLatin1StringView kEvents{"tessa/outside_files/events"};

// The files handed over since the last take, oldest first.
using Take = tessa::Method<"take", QStringList>;

using Methods = tessa::MethodTable<Take>;

}  // namespace tessa::channels::outside_files
