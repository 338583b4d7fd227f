#include "widget/study_keys.h"

#include <toolkit/navigator.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "zel_loading/src/easy_loading.h"

namespace app {

std::optional<PageAction> studyKeyAction(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier) {
        switch (event.key()) {
            case Qt::Key_F:
                return PageAction::search;
            case Qt::Key_L:
                return PageAction::locate;
            case Qt::Key_O:
                return PageAction::import;
            case Qt::Key_Comma:
                return PageAction::studySettings;
            default:
                return std::nullopt;
        }
    }
    // Shift with a bracket key gives the brace on US layouts, the bracket itself on others.
    if (modifiers == Qt::ShiftModifier) {
        switch (event.key()) {
            case Qt::Key_BracketRight:
            case Qt::Key_BraceRight:
                return PageAction::subtitlesMuchLater;
            case Qt::Key_BracketLeft:
            case Qt::Key_BraceLeft:
                return PageAction::subtitlesMuchEarlier;
            default:
                return std::nullopt;
        }
    }
    if (modifiers != Qt::NoModifier) return std::nullopt;
    switch (event.key()) {
        case Qt::Key_Space:
            return PageAction::playPause;
        case Qt::Key_Left:
            return PageAction::previousCue;
        case Qt::Key_Right:
            return PageAction::nextCue;
        case Qt::Key_Down:
        case Qt::Key_R:
            return PageAction::replayCue;
        case Qt::Key_BracketRight:
            return PageAction::subtitlesLater;
        case Qt::Key_BracketLeft:
            return PageAction::subtitlesEarlier;
        case Qt::Key_BraceRight:
            return PageAction::subtitlesMuchLater;
        case Qt::Key_BraceLeft:
            return PageAction::subtitlesMuchEarlier;
        case Qt::Key_Backslash:
            return PageAction::subtitlesInPlace;
        case Qt::Key_A:
            return PageAction::alignSubtitles;
        default:
            return std::nullopt;
    }
}

StudyKeys::StudyKeys(QWidget* page, std::function<void(PageAction)> onKey)
    : QObject(page), _page(page), _onKey(std::move(onKey)) {
    // Key presses go to whatever has the focus (or to the window): only the application sees
    // them all first.
    qApp->installEventFilter(this);
}

StudyKeys::~StudyKeys() {
    qApp->removeEventFilter(this);
}

bool StudyKeys::keysArePagesFor(const QObject* receiver, PageAction action) const {
    if (!_page || !receiver || !receiver->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(receiver);
    QWidget* window = _page->window();
    if (widget->window() != window || QApplication::activeModalWidget() || !window->isActiveWindow()) return false;
    const toolkit::Navigator* navigator = toolkit::Navigator::of(_page);
    if (navigator && navigator->canPop()) return false;
    if (EasyLoading::instance()._key) return false;
    const QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus))
        return false;
    if (action == PageAction::playPause && focus && focus == _tabbedTo && qobject_cast<const QAbstractButton*>(focus))
        return false;
    return true;
}

bool StudyKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        // Tab gives a button Space, the pointer takes it back; focus that only passes through
        // (the loading overlay holding the keyboard and giving it back, a window's activation)
        // changes nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            _tabbedTo = static_cast<QWidget*>(watched);
        else if (reason == Qt::MouseFocusReason)
            _tabbedTo = nullptr;
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        const auto* release = static_cast<QKeyEvent*>(event);
        _releasedKey = release->key();
        _releasedAt = release->timestamp();
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const std::optional<PageAction> action = studyKeyAction(*keyEvent);
    if (!action || !keysArePagesFor(watched, *action)) return false;
    // Claimed before any shortcut or the focused list can take it.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return false;
    }
    // A held key acts once: a flood of repeats would only restart the same cue again and again.
    if (!isRepeat(*keyEvent)) _onKey(*action);
    return true;
}

bool StudyKeys::isRepeat(const QKeyEvent& press) const {
    if (press.isAutoRepeat()) return true;
    // X repeats a held key as a release and a press at one and the same time, and Qt does not
    // always mark that press as a repeat (only when both have arrived when it looks). No hand
    // lets go of a key and presses it again within the same millisecond. Events made by the
    // program itself carry no time and are never taken for repeats.
    return press.timestamp() != 0 && press.key() == _releasedKey && press.timestamp() == _releasedAt;
}

}  // namespace app
