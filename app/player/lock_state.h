#pragma once

namespace app {

// True while the overlay controls are locked; false at start. The lock icon flips it,
// the controller's dispose sets it back.
inline bool lockState = false;

}  // namespace app
