#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;

namespace app {

// What a key asks for in keyboard study.
enum class StudyKey { playPause, previousCue, nextCue, replayCue, search, locate, import };

// The key table: Space, Left, Right, Down or R, Ctrl+F, Ctrl+L, Ctrl+O. None for any other key.
std::optional<StudyKey> studyKeyFor(const QKeyEvent& event);

// Keyboard study for one page: watches the key presses of the page's window and hands each one
// of the table to `onKey`, but only while the keys are the page's: no dialog or sheet is open
// above it, no text input or button has the focus, no loading overlay is shown and no other
// window (the file dialog) is active.
class StudyKeys : public QObject {
    Q_OBJECT
public:
    StudyKeys(QWidget* page, std::function<void(StudyKey)> onKey);
    ~StudyKeys() override;

    // Whether a press of `key` aimed at `receiver` is the page's study key now. A button that
    // was reached with Tab keeps Space for itself; one that merely holds the focus after a click
    // or the window's activation does not.
    bool keysArePagesFor(const QObject* receiver, StudyKey key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a press is the repeat of a key held down rather than a new press.
    bool isRepeat(const QKeyEvent& press) const;

    QPointer<QWidget> _page;
    std::function<void(StudyKey)> _onKey;
    QPointer<QWidget> _tabbedTo;
    // The key let go last, and when (the window system's time of the event).
    int _releasedKey = 0;
    quint64 _releasedAt = 0;
};

}  // namespace app
