#include "zel_loading/src/easy_loading.h"

#include <tessa/engine/unawaited.h>

#include "toolkit/animation_controller.h"
#include "zel_loading/src/widgets/container.h"
#include "zel_loading/src/widgets/indicator.h"
#include "zel_loading/src/widgets/overlay_entry.h"

namespace app {

namespace {

const QString kStatus = QStringLiteral("加载中...");

// A listener's failure ends its notification; it surfaces as an unhandled error of the
// asynchronous operation that reported the status.
void reportingErrors(const std::function<void()>& step) {
    try {
        step();
    } catch (...) {
        tessa::reportUnhandledError(std::current_exception());
    }
}

}  // namespace

QString toString(EasyLoadingStyle value) {
    switch (value) {
        case EasyLoadingStyle::dark:
            return QStringLiteral("EasyLoadingStyle.dark");
    }
    return {};
}

QString toString(EasyLoadingAnimationStyle value) {
    // The enumerator's value is the index, so the names must stay in the order of the enum:
    // `scale` is 2 and picks "scale". The indicator table below depends on its enum in the same
    // way.
    static const char* const names[] = {"opacity", "offset", "scale", "custom"};
    return QStringLiteral("EasyLoadingAnimationStyle.") + QLatin1String(names[int(value)]);
}

QString toString(EasyLoadingMaskType value) {
    static const char* const names[] = {"none", "clear", "black", "custom"};
    return QStringLiteral("EasyLoadingMaskType.") + QLatin1String(names[int(value)]);
}

QString toString(EasyLoadingIndicatorType value) {
    static const char* const names[] = {
        "fadingCircle",   "circle",       "threeBounce",  "chasingDots",    "wave",        "wanderingCubes",
        "rotatingPlain",  "doubleBounce", "fadingFour",   "fadingCube",     "pulse",       "cubeGrid",
        "rotatingCircle", "foldingCube",  "pumpingHeart", "dualRing",       "hourGlass",   "pouringHourGlass",
        "fadingGrid",     "ring",         "ripple",       "spinningCircle", "squareCircle"};
    return QStringLiteral("EasyLoadingIndicatorType.") + QLatin1String(names[int(value)]);
}

QString toString(EasyLoadingStatus value) {
    return value == EasyLoadingStatus::show ? QStringLiteral("EasyLoadingStatus.show")
                                            : QStringLiteral("EasyLoadingStatus.dismiss");
}

QString toString(SpinKitWaveType value) {
    static const char* const names[] = {"start", "end", "center"};
    return QStringLiteral("SpinKitWaveType.") + QLatin1String(names[int(value)]);
}

// These assignments run after the member initialisers in the header and override them, so a
// default changed only there has no effect on a setting assigned here.
EasyLoading::EasyLoading() {
    // EasyLoading._internal: the settings, once.
    loadingStyle = EasyLoadingStyle::dark;
    indicatorType = EasyLoadingIndicatorType::fadingCircle;
    animationStyle = EasyLoadingAnimationStyle::opacity;
    textAlign = Qt::AlignHCenter;
    contentPadding = QMargins(20, 15, 20, 15);
    textPadding = QMargins(0, 0, 0, 10);
    indicatorSize = 40.0;
    radius = 5.0;
    fontSize = 15.0;
    lineWidth = 4.0;
    animationDuration = std::chrono::milliseconds(200);
}

EasyLoading& EasyLoading::instance() {
    static EasyLoading* _instance = new EasyLoading();  // lives as long as the process
    return *_instance;
}

toolkit::Future<> EasyLoading::show() {
    // Each show has a spinner holder of its own.
    return instance()._show(std::make_shared<LoadingIndicator>());
}

toolkit::Future<> EasyLoading::dismiss(bool animation) {
    return instance()._dismiss(animation);
}

toolkit::Future<> EasyLoading::_show(toolkit::ViewPtr indicator) {
    // Taken first: a show that replaces a present overlay does not fade in.
    const bool animation = _container == nullptr;
    toolkit::Completer<> shown;
    // A present overlay goes first, without fade; then the new container.
    if (_key) {
        // The lambda holds its own copies of the indicator and the completer, since _show may have
        // returned by the time the old overlay is gone.
        _dismiss(false).whenComplete([this, indicator, animation, shown] { install(indicator, animation, shown); });
    } else {
        install(indicator, animation, shown);
    }
    return shown.future();
}

void EasyLoading::install(const toolkit::ViewPtr& indicator, bool animation, toolkit::Completer<> shown) {
    // The one-shot signal (made by _show so that its completion can be returned at once).
    _key = std::make_shared<EasyLoadingContainerKey>();
    // The container gets the same key that _key holds, which is how a later _dismiss reaches its
    // state. It also gets `shown`, which this class only waits on and never completes itself.
    _container =
        std::make_shared<EasyLoadingContainer>(indicator, kStatus, EasyLoadingMaskType::clear, shown, animation, _key);
    shown.future().whenComplete([this] { reportingErrors([this] { _callback(EasyLoadingStatus::show); }); });
    _markNeedsBuild();
}

toolkit::Future<> EasyLoading::_dismiss(bool animation) {
    // A null state has two meanings, told apart by _key: without a key nothing is shown, with one
    // the container has no live state to animate.
    EasyLoadingContainerState* state = _key ? _key->currentState() : nullptr;
    // Not built yet, or already gone: reset at once, no animation.
    if (_key && !state) {
        reportingErrors([this] { _reset(); });
        return toolkit::Future<>::completed();
    }
    // Live: run its dismissal, then reset.
    if (_key && state) {
        toolkit::Completer<> done;
        state->dismiss(animation).whenComplete([this, done]() mutable {
            // The reset must come before the completion: a replacing _show installs its container
            // on completion, and a later reset would wipe that out. Because a listener's exception
            // is caught here, `done` completes even then.
            reportingErrors([this] { _reset(); });
            done.complete();
        });
        return done.future();
    }
    // Nothing shown.
    return toolkit::Future<>::completed();
}

void EasyLoading::_reset() {
    // Both members are cleared before the listeners run, so a listener that throws leaves no stale
    // overlay behind, and one that calls show() finds none to replace.
    _container = nullptr;
    _key = nullptr;
    // The layer shows the empty placeholder again; the container's live state ends.
    _markNeedsBuild();
    _callback(EasyLoadingStatus::dismiss);
}

void EasyLoading::_callback(EasyLoadingStatus status) {
    const quint64 version = _statusCallbacksVersion;
    const auto callbacks = _statusCallbacks;
    for (const auto& callback : callbacks) {
        callback(status);
        if (_statusCallbacksVersion != version) throw toolkit::ConcurrentModificationError();
    }
}

void EasyLoading::_markNeedsBuild() {
    // The entry is null until the root supplies it; until then the state still changes and only
    // the rebuild request is skipped.
    if (_overlayEntry) _overlayEntry->markNeedsBuild();
}

void EasyLoading::addStatusCallback(EasyLoadingStatusCallback callback) {
    EasyLoading& self = instance();
    self._statusCallbacks.push_back(std::move(callback));
    ++self._statusCallbacksVersion;
}

void EasyLoading::removeAllCallbacks() {
    EasyLoading& self = instance();
    // Emptiness has to be tested before the clear; clearing an empty list counts as no change.
    if (!self._statusCallbacks.empty()) ++self._statusCallbacksVersion;
    self._statusCallbacks.clear();
}

}  // namespace app
