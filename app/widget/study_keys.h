#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "widget/page_action.h"

class QKeyEvent;

namespace app {

// The key table: what Space, Left, Right, Down or R, ] and [ (with Shift too), \, A, Ctrl+F,
// Ctrl+L, Ctrl+O and Ctrl+, ask of the page. None for any other key.
std::optional<PageAction> studyKeyAction(const QKeyEvent& event);

// Keyboard study for one page: watches the key presses of the page's window and hands each one
// of the table to `onKey`, but only while the keys are the page's: no dialog or sheet is open
// above it, no text input or button has the focus, no loading overlay is shown and no other
// window (the file dialog) is active.
class StudyKeys : public QObject {
    Q_OBJECT
public:
    StudyKeys(QWidget* page, std::function<void(PageAction)> onKey);
    ~StudyKeys() override;

    // Whether a key press for `action` aimed at `receiver` is the page's study key now. A button that
    // was reached with Tab keeps Space for itself; one that merely holds the focus after a click
    // or the window's activation does not.
    bool keysArePagesFor(const QObject* receiver, PageAction action) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a press is the repeat of a key held down rather than a new press.
    bool isRepeat(const QKeyEvent& press) const;

    QPointer<QWidget> _page;
    std::function<void(PageAction)> _onKey;
    QPointer<QWidget> _tabbedTo;
    // The key let go last, and when (the window system's time of the event).
    int _releasedKey = 0;
    quint64 _releasedAt = 0;
};

}  // namespace app
