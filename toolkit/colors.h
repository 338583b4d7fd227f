#pragma once

#include <QColor>

namespace toolkit::colors {

// The palette's named colours.
inline const QColor lightBlue{0x03, 0xA9, 0xF4};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor blueGrey{0x60, 0x7D, 0x8B};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor black26{0, 0, 0, 0x42};
inline const QColor black{0, 0, 0};
inline const QColor white{255, 255, 255};
// The surface of cards and bottom sheets.
inline const QColor card{255, 255, 255};
// The dark bar of transient messages and of the bars that read as messages.
inline const QColor messageBar{0x32, 0x32, 0x32};

}  // namespace toolkit::colors
