#pragma once

#include <QApplication>

namespace spinners_test {

// The test main (tests/support) makes the one application, with its own temporary folders.
inline QApplication& application() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

}  // namespace spinners_test
