#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/completer.h"
#include "toolkit/view.h"
#include "zel_loading/src/spinkit/wave.h"

namespace app {

class EasyLoadingAnimation;
class EasyLoadingContainer;
class EasyLoadingContainerKey;
class EasyLoadingOverlayEntry;

enum class EasyLoadingStyle { dark };
enum class EasyLoadingAnimationStyle { opacity, offset, scale, custom };
enum class EasyLoadingMaskType { none, clear, black, custom };
enum class EasyLoadingIndicatorType {
    fadingCircle,
    circle,
    threeBounce,
    chasingDots,
    wave,
    wanderingCubes,
    rotatingPlain,
    doubleBounce,
    fadingFour,
    fadingCube,
    pulse,
    cubeGrid,
    rotatingCircle,
    foldingCube,
    pumpingHeart,
    dualRing,
    hourGlass,
    pouringHourGlass,
    fadingGrid,
    ring,
    ripple,
    spinningCircle,
    squareCircle,
};
enum class EasyLoadingStatus { show, dismiss };

// Text forms: the type name, a point and the member's name ("EasyLoadingStatus.show").
QString toString(EasyLoadingStyle value);
QString toString(EasyLoadingAnimationStyle value);
QString toString(EasyLoadingMaskType value);
QString toString(EasyLoadingIndicatorType value);
QString toString(EasyLoadingStatus value);
QString toString(SpinKitWaveType value);

using EasyLoadingStatusCallback = std::function<void(EasyLoadingStatus)>;

// The loading overlay service: a modal busy indicator above everything the window shows. One
// instance per process, made at first use; the overlay appears in the loading layer that
// EasyLoadingRoot puts above the application content.
class EasyLoading {
public:
    static EasyLoading& instance();

    // Settings, assigned once by the constructor.
    EasyLoadingStyle loadingStyle = EasyLoadingStyle::dark;
    EasyLoadingIndicatorType indicatorType = EasyLoadingIndicatorType::fadingCircle;
    EasyLoadingAnimationStyle animationStyle = EasyLoadingAnimationStyle::opacity;
    Qt::Alignment textAlign = Qt::AlignHCenter;
    QMargins contentPadding{20, 15, 20, 15};  // left, top, right, bottom
    QMargins textPadding{0, 0, 0, 10};
    double indicatorSize = 40.0;
    double radius = 5.0;
    double fontSize = 15.0;
    double lineWidth = 4.0;
    std::chrono::milliseconds animationDuration{200};
    // Only for the `custom` mask type and animation style, which this system never uses.
    QColor maskColor = QColor(0, 0, 0, 0);
    std::shared_ptr<const EasyLoadingAnimation> customAnimation;

    // Shows the overlay ("加载中...", mask `clear`); completes once it has fully appeared.
    static toolkit::Future<> show();
    // Removes the overlay, fading it out when `animation` is true; completes once it is gone,
    // or at once when there is nothing to remove.
    static toolkit::Future<> dismiss(bool animation = true);

    // Status listeners, told `show` when an overlay has fully appeared and `dismiss` when it is
    // gone. A listener that adds or removes listeners while being told ends that notification
    // with a concurrent-modification error.
    static void addStatusCallback(EasyLoadingStatusCallback callback);
    static void removeAllCallbacks();

    // Run-time state. `_overlayEntry` is put here by EasyLoadingRoot; the rest belongs to the
    // operations below.
    std::shared_ptr<EasyLoadingContainer> _container;
    std::shared_ptr<EasyLoadingContainerKey> _key;
    std::shared_ptr<EasyLoadingOverlayEntry> _overlayEntry;

    toolkit::Future<> _show(toolkit::ViewPtr indicator);
    toolkit::Future<> _dismiss(bool animation);
    void _reset();
    void _callback(EasyLoadingStatus status);
    void _markNeedsBuild();

private:
    EasyLoading();
    void install(const toolkit::ViewPtr& indicator, bool animation, toolkit::Completer<> shown);

    std::vector<EasyLoadingStatusCallback> _statusCallbacks;
    // Counts changes of the list, to notice one made during a notification.
    quint64 _statusCallbacksVersion = 0;
};

}  // namespace app
