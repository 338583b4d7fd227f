/*
 * Switches one bar between two states, progress with a cancel button and a question with two
 * answers. Both show methods set the label, swap the visible widgets and replace all three
 * callbacks, so neither depends on the state before it. A click takes its callback out of the
 * member, hides the bar and then runs it, so a stored callback runs at most once.
 */
#include "widget/align_banner.h"

#include <toolkit/colors.h>
#include <toolkit/display_settings.h>
#include <toolkit/flat_button.h>
#include <toolkit/navigator.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

namespace {

toolkit::FlatButton* bannerButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new toolkit::FlatButton(text, parent);
    button->setObjectName(name);
    button->setFont(toolkit::pixelFont(14));
    button->setColors(toolkit::colors::lightBlue, toolkit::colors::messageBar);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedWidth(64);
    return button;
}

// Runs a button's action once, after the bar is hidden (the action may show it again).
void hideThen(QWidget* banner, const std::function<void()>& action) {
    banner->hide();
    // An empty function is allowed; the click then only hides the bar.
    if (action) action();
}

}  // namespace

AlignBanner::AlignBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("alignBanner"));
    toolkit::paintAsMessageBar(*this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    auto* column = new QVBoxLayout();
    column->setSpacing(4);
    _label = new QLabel(this);
    // Markup characters in a question stay literal instead of being detected as rich text.
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    _label->setFont(toolkit::pixelFont(14));
    _progress = new QProgressBar(this);
    _progress->setRange(0, 100);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    column->addWidget(_label);
    column->addWidget(_progress);
    row->addLayout(column, 1);
    _cancel = bannerButton(QStringLiteral("取消"), QStringLiteral("alignCancel"), this);
    _apply = bannerButton(QStringLiteral("调整"), QStringLiteral("alignApply"), this);
    _keep = bannerButton(QStringLiteral("保持"), QStringLiteral("alignKeep"), this);
    row->addWidget(_cancel);
    row->addWidget(_apply);
    row->addWidget(_keep);
    // The member is emptied before the action runs, so callbacks stored by an action that shows
    // the bar again are kept.
    connect(_cancel, &QAbstractButton::clicked, this, [this] { hideThen(this, std::exchange(_onCancel, {})); });
    connect(_apply, &QAbstractButton::clicked, this, [this] {
        // Dropped before the action runs, since clearing it afterwards would erase the answer to a
        // follow-up question.
        _onKeep = {};
        hideThen(this, std::exchange(_onApply, {}));
    });
    connect(_keep, &QAbstractButton::clicked, this, [this] {
        _onApply = {};
        hideThen(this, std::exchange(_onKeep, {}));
    });
    // An explicit hide also keeps the bar from appearing along with its parent.
    hide();
}

void AlignBanner::showProgress(double fraction, std::function<void()> onCancel) {
    // Clamped before scaling, so 0.374 gives 37 and 1.2 gives 100, within the progress bar's
    // range.
    const int percent = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
    _label->setText(QStringLiteral("正在对齐字幕… ") + QString::number(percent) + QLatin1Char('%'));
    _progress->setValue(percent);
    _progress->show();
    _cancel->show();
    _apply->hide();
    _keep->hide();
    _onCancel = std::move(onCancel);
    _onApply = {};
    _onKeep = {};
    show();
    raise();
}

void AlignBanner::showQuestion(const QString& question, std::function<void()> onApply, std::function<void()> onKeep) {
    _label->setText(question);
    _progress->hide();
    _cancel->hide();
    _apply->show();
    _keep->show();
    _onCancel = {};
    _onApply = std::move(onApply);
    _onKeep = std::move(onKeep);
    show();
    raise();
}

QString AlignBanner::text() const {
    return _label->text();
}

void AlignBanner::mousePressEvent(QMouseEvent* event) {
    // Accepting stops Qt from passing the press on to the parent widget.
    event->accept();
}

void AlignBanner::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace app
