#pragma once

#include <QApplication>
#include <QTemporaryDir>

namespace spinners_test {

// One application for the whole test binary, with its own temporary data and config folders.
inline QApplication& application() {
    static QTemporaryDir home;
    static int argc = 1;
    static char arg0[] = "spinners_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace spinners_test
