/*
 * Ties quitting to the last window: the constructor passes the delegate's fixed answer to Qt once,
 * at construction.
 */
#include "app_delegate.h"

#include <QApplication>

namespace host {

AppDelegate::AppDelegate(QApplication* application) : QObject(application) {
    application->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed(application));
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed(QApplication*) const {
    return true;
}

}  // namespace host
