/*
 * Wraps an existing widget as a view; once that widget is destroyed, the guarded pointer makes
 * createWidget return null.
 */
#include "toolkit/view.h"

namespace toolkit {

namespace {

class WidgetView final : public View {
public:
    explicit WidgetView(QWidget* widget) : _widget(widget) {}
    QWidget* createWidget() const override { return _widget; }

private:
    QPointer<QWidget> _widget;
};

}  // namespace

ViewPtr viewOfWidget(QWidget* widget) {
    return std::make_shared<WidgetView>(widget);
}

}  // namespace toolkit
