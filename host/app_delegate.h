#pragma once

#include <QObject>

class QApplication;

namespace host {

// The application delegate: the program ends when its last window closes.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QApplication* application);

    bool applicationShouldTerminateAfterLastWindowClosed(QApplication* application) const;
};

}  // namespace host
