#pragma once

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <chrono>
#include <vector>

#include "toolkit/animation_controller.h"
#include "toolkit/completer.h"

namespace toolkit {

class Navigator;

// How long a transient message stays.
inline constexpr std::chrono::milliseconds kMessageDuration{4000};

// A modal route pushed above the page: a barrier over the whole navigator that takes every pointer
// event (and closes the route on a click outside the content when it is dismissible) and, on it,
// the route's content. Routes come in with a short transition and leave with the reverse one;
// while leaving they take no input. The navigator owns its routes.
class Route : public QWidget {
    Q_OBJECT
public:
    // The completion of this route: its result when it is popped (an invalid QVariant when it was
    // closed without one, by a click outside, or when the navigator went away).
    Future<QVariant> popped() const { return _popped.future(); }

    // Closes this route with `result` (whether or not it is the topmost one). No effect once closed.
    void close(const QVariant& result = QVariant());
    bool isClosing() const { return _closing; }

    bool barrierDismissible() const { return _barrierDismissible; }
    QWidget* content() const { return _content; }
    Navigator* navigator() const;

    // The route that holds `widget`, or nullptr.
    static Route* of(const QWidget* widget);

protected:
    Route(QWidget* content, bool barrierDismissible, QColor barrierColor, AnimationController::Duration enter,
          AnimationController::Duration exit);
    ~Route() override;

    // Where the content lies, in route coordinates, for the transition value t (0…1).
    virtual QRect contentGeometry(double t) const = 0;
    // Called on every step of the transition; the default only places the content.
    virtual void applyTransition(double t);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab move among the route's own controls only: the page behind the barrier
    // is out of reach of the keyboard as of the pointer.
    bool focusNextPrevChild(bool next) override;

private:
    friend class Navigator;
    void didPush();

    QWidget* _content;
    bool _barrierDismissible;
    QColor _barrierColor;
    AnimationController::Duration _exit;
    AnimationController* _transition;
    Completer<QVariant> _popped;
    bool _closing = false;
    bool _pressOutside = false;
    QPointer<QWidget> _focusBefore;
};

// The page and the routes pushed above it, plus the transient messages at the bottom of the
// window, above the routes.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* home, QWidget* parent = nullptr);

    // The navigator that holds `context` (the page, a route or anything inside them), or nullptr.
    static Navigator* of(const QWidget* context);

    QWidget* home() const { return _home; }

    // Pushes the route (taking ownership) and returns its completion.
    Future<QVariant> push(Route* route);
    // Closes the topmost route with `result`. False when there is none.
    bool pop(const QVariant& result = QVariant());
    bool canPop() const { return !_routes.empty(); }
    // The routes that are open (not closing), bottom to top.
    const std::vector<Route*>& routes() const { return _routes; }

    // Shows `text` at the bottom of the window for about four seconds; a new message replaces the
    // one showing. The text is shown as plain text.
    void showMessage(const QString& text, std::chrono::milliseconds duration = kMessageDuration);
    // The message showing, or nullptr.
    QWidget* currentMessage() const { return _message; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Route;
    void removeRoute(Route* route);
    void restack();
    void placeMessage();

    QWidget* _home;
    std::vector<Route*> _routes;
    QPointer<QWidget> _message;
};

// Shows a transient message through the navigator that holds `context` (nothing happens when
// there is none).
void showTransientMessage(const QWidget* context, const QString& text,
                          std::chrono::milliseconds duration = kMessageDuration);

// The look of a transient message's bar given to `bar`: white text on colors::messageBar. Other
// bars across the window wear it too, so that they read as messages.
void paintAsMessageBar(QWidget& bar);

}  // namespace toolkit
