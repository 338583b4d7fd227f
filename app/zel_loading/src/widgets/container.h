#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "toolkit/animation_controller.h"
#include "toolkit/completer.h"
#include "toolkit/view.h"
#include "zel_loading/src/easy_loading.h"

namespace app {

class EasyLoadingContainerState;

// Reaches the live state of the container it was handed to, once that container has been built
// (and until it leaves the loading layer).
class EasyLoadingContainerKey {
public:
    EasyLoadingContainerState* currentState() const { return _state; }

private:
    friend class EasyLoadingContainerState;
    QPointer<EasyLoadingContainerState> _state;
};

// What one showing of the overlay shows. Immutable; a new one for every show.
class EasyLoadingContainer : public toolkit::View, public std::enable_shared_from_this<EasyLoadingContainer> {
public:
    EasyLoadingContainer(toolkit::ViewPtr indicator, QString status, EasyLoadingMaskType maskType,
                         toolkit::Completer<> shownSignal, bool animation,
                         std::shared_ptr<EasyLoadingContainerKey> key);

    const toolkit::ViewPtr indicator;
    const QString status;
    const EasyLoadingMaskType maskType;
    // Fired once the overlay has fully appeared.
    const toolkit::Completer<> shownSignal;
    // True: fade in from invisible; false: appear fully visible at once.
    const bool animation;
    const std::shared_ptr<EasyLoadingContainerKey> key;

    QWidget* createWidget() const override;
};

// The live state of a container: the mask over the whole layer and the box in its centre, both
// following one animation driver. Made when the container is first built in the loading layer,
// destroyed when it leaves it.
class EasyLoadingContainerState : public QWidget {
    Q_OBJECT
public:
    explicit EasyLoadingContainerState(std::shared_ptr<const EasyLoadingContainer> widget);
    ~EasyLoadingContainerState() override;

    // Start the appearing / disappearing run (right after the frame in progress, if any); the
    // result follows that run.
    toolkit::Future<> show(bool animation);
    toolkit::Future<> dismiss(bool animation);
    static bool isPersistentCallbacks();

    const EasyLoadingContainer& widget() const { return *_widget; }
    toolkit::AnimationController* animationController() const { return _animationController; }
    QWidget* mask() const { return _mask; }
    // The box with its entry animation.
    QWidget* box() const { return _box; }
    // The spinner holder in the box.
    QWidget* indicatorHolder() const { return _indicatorHolder; }

    QString _status;
    Qt::Alignment _alignment = Qt::AlignCenter;
    bool _dismissOnTap = false;
    bool _ignoring = false;
    QColor _maskColor;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    toolkit::Future<> startRun(std::function<toolkit::AnimationRun()> run);
    void build();
    void placeBox();
    void onValueChanged();
    void keepSpinnerBackdrop();
    void dropSpinnerBackdrop();

    std::shared_ptr<const EasyLoadingContainer> _widget;
    toolkit::AnimationController* _animationController = nullptr;
    QWidget* _mask = nullptr;
    QWidget* _box = nullptr;
    QWidget* _indicatorHolder = nullptr;
    bool _backdropPending = false;
    // Set while the spinner's backdrop is drawn from the layers below (their paints then are ours).
    bool _renderingBackdrop = false;
    // Where the keyboard was before the overlay took it; it goes back there at the end.
    QPointer<QWidget> _focusBefore;
};

}  // namespace app
