/*
 * Shows content in a sheet pushed as a route on the navigator found from a context widget. The
 * content is laid out inside a coloured surface, and the route turns the transition's progress
 * into that surface's rectangle.
 */
#include "toolkit/bottom_sheet.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "toolkit/curves.h"

namespace toolkit {

namespace {

using std::chrono::milliseconds;

class SheetSurface : public QWidget {
public:
    SheetSurface(QWidget* content, QColor color) : _color(color) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the surface the content's parent, so the two are destroyed together.
        if (content) layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _color); }

private:
    QColor _color;
};

class BottomSheetRoute : public Route {
public:
    BottomSheetRoute(QWidget* surface, double heightFactor, bool barrierDismissible)
        : Route(surface, barrierDismissible, QColor(0, 0, 0, 0x8A), milliseconds(250), milliseconds(200)),
          _heightFactor(heightFactor) {}

protected:
    // Only the top edge moves, so the content keeps its size during the slide. In a route 600 high
    // with a factor of 0.5 the sheet is 300 high: its top is at 600, just out of view, at t = 0
    // and at 300 at t = 1.
    QRect contentGeometry(double t) const override {
        const int height = int(std::lround(std::clamp(_heightFactor, 0.0, 1.0) * this->height()));
        const double shown = Curves::fastOutSlowIn()->transform(t);
        const int top = this->height() - int(std::lround(shown * height));
        return QRect(0, top, width(), height);
    }

private:
    double _heightFactor;
};

}  // namespace

Future<QVariant> showModalBottomSheet(const QWidget* context, BottomSheetOptions options) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        // The sheet has taken the content over, and no surface will exist to own it.
        delete options.content;
        return Future<QVariant>::completed(QVariant());
    }
    auto* surface = new SheetSurface(options.content, options.color);
    return navigator->push(new BottomSheetRoute(surface, options.heightFactor, options.barrierDismissible));
}

}  // namespace toolkit
