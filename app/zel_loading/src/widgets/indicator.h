#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

#include "toolkit/view.h"
#include "zel_loading/src/easy_loading.h"

namespace app {

// The spinner holder: picks the spinner of the catalogue for EasyLoadingTheme.indicatorType.
class LoadingIndicator : public toolkit::View {
public:
    QWidget* createWidget() const override;
};

// One row of the selection table.
struct IndicatorSelection {
    // The spinner, in the given colour and size, with the row's further parameters and cycle.
    QWidget* (*make)(QColor color, double size);
    // The holder's maximum width, as a multiple of the size.
    double widthFactor;
};
IndicatorSelection indicatorSelection(EasyLoadingIndicatorType type);

// The live state of a LoadingIndicator: size and colour taken once, the spinner it built last.
class LoadingIndicatorState : public QWidget {
    Q_OBJECT
public:
    LoadingIndicatorState();

    double size() const { return _size; }
    QColor color() const { return _color; }
    QWidget* spinner() const { return _spinner; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();

    double _size;
    QColor _color;
    double _maxWidth = 0.0;
    QWidget* _spinner = nullptr;
};

namespace detail {

// The box of the overlay: the spinner holder and, below it, the status text, on a rounded
// dark surface, kept 50 pixels away from the edges of the overlay.
class Indicator : public QWidget {
    Q_OBJECT
public:
    Indicator(const toolkit::ViewPtr& indicator, std::optional<QString> status, QWidget* parent = nullptr);

    QWidget* holder() const { return _holder; }
    QWidget* surface() const { return _surface; }

private:
    QWidget* _holder;
    QWidget* _surface;
};

}  // namespace detail

}  // namespace app
