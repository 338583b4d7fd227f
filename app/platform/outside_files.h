#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QStringList>
#include <functional>

namespace app {

// Files handed to this player by a later start of the program, kept by the host until taken.
class OutsideFiles {
public:
    // The files handed over since the last take, oldest first; none when the host has no such
    // channel (a test's window).
    static QCoro::Task<QStringList> take();
    // Calls `waiting` on the UI thread whenever files wait to be taken, while `context` lives.
    static void listen(QObject* context, std::function<void()> waiting);
};

}  // namespace app
