#pragma once

#include <tessa/engine/method_table.h>

// The device orientation channel. A desktop host registers no handler for it: a call fails with
// a missing plug-in, which App expects and ignores.
namespace tessa::channels::device_orientation {

inline constexpr QLatin1StringView kName{"tessa/device_orientation"};

// The arguments are the list of orientations itself, each as its number.
using SetPreferredOrientations = tessa::Method<"setPreferredOrientations", void, tessa::Whole<QVariantList>>;

using Methods = tessa::MethodTable<SetPreferredOrientations>;

}  // namespace tessa::channels::device_orientation
