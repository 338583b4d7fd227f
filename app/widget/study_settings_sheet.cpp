/*
 * Builds the rows that show and edit the study settings, working on its own copy of them. A tap on
 * a row's button goes through change(), which updates that copy, refreshes the row's text through
 * valueText() and reports the whole copy to the callback given at construction. The Row values
 * double as indexes into the title, value and button arrays, so one loop can build every setting
 * row. The align row stands apart from this: it changes no setting, but closes the sheet and then
 * runs its own action.
 */
#include "widget/study_settings_sheet.h"

#include <toolkit/colors.h>
#include <toolkit/display_settings.h>
#include <toolkit/flat_button.h>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "widget/sheet_header.h"

namespace app {

namespace {

constexpr int kStepButtonWidth = 44;
constexpr int kValueWidth = 96;

toolkit::FlatButton* rowButton(const QString& text, QWidget* parent) {
    auto* button = new toolkit::FlatButton(text, parent);
    button->setFont(toolkit::pixelFont(16));
    button->setColors(toolkit::colors::lightBlue, toolkit::colors::card);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Rows named here get a single button that carries the value and flips it; the others get − and +
// around a label. The constructor and change() both rely on this answer, so a new two-state row
// has to be added here too.
bool isSwitch(StudySettingsSheet::Row row) {
    return row == StudySettingsSheet::slowPlays || row == StudySettingsSheet::stopAtEveryCue;
}

}  // namespace

QString StudySettingsSheet::valueText(const StudySettings& settings, Row row) {
    switch (row) {
        case playsPerTap:
            return QString::number(settings.playsPerTap) + QStringLiteral(" 遍");
        case pauseBetweenPlays:
            // The count is in milliseconds: 500 becomes 0.5 and reads "0.5 秒", while 1000 keeps
            // its decimal and reads "1.0 秒".
            return QString::number(double(settings.pauseBetweenPlays.count()) / 1000.0, 'f', 1) + QStringLiteral(" 秒");
        case speed:
            // The default number format drops trailing zeros: 75 percent reads "0.75×", 100
            // percent reads "1×".
            return QString::number(settings.speedPercent / 100.0) + QStringLiteral("×");
        case slowPlays:
            return settings.slowPlays == StudySettings::SlowPlays::everyPlay ? QStringLiteral("每一遍")
                                                                             : QStringLiteral("仅第一遍");
        case stopAtEveryCue:
            return settings.stopAtEveryCue ? QStringLiteral("开") : QStringLiteral("关");
        // Listed instead of a default label, so that a compiler checking enum switches can point
        // out a row added without a text.
        case rowCount:
            break;
    }
    return QString();
}

QString StudySettingsSheet::valueText(Row row) const {
    return valueText(_settings, row);
}

StudySettingsSheet::StudySettingsSheet(StudySettings settings, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), _settings(settings), _onChanged(std::move(onChanged)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: the title and the close cross at the right end, as in the import sheet.
    _closeButton =
        addSheetHeader(this, column, {sheetText(QStringLiteral("学习设置"), toolkit::pixelFont(16, QFont::Bold))});

    // The titles stand in the order of the Row values, since the loop below picks them by index;
    // reordering one means reordering the other.
    const std::array<QString, rowCount> titles{QStringLiteral("每次点击播放"), QStringLiteral("遍间暂停"),
                                               QStringLiteral("播放速度"), QStringLiteral("慢放"),
                                               QStringLiteral("逐句暂停")};
    for (int index = 0; index < rowCount; ++index) {
        const auto row = Row(index);
        auto* line = new QHBoxLayout();
        line->setContentsMargins(16, 0, 16, 0);
        line->addWidget(sheetText(titles[index], toolkit::pixelFont(16)), 0, Qt::AlignVCenter);
        line->addStretch(1);
        if (isSwitch(row)) {
            auto* toggle = rowButton(valueText(row), this);
            // A fixed width keeps the button's size the same whichever of its two texts it shows.
            toggle->setFixedWidth(kValueWidth);
            connect(toggle, &QAbstractButton::clicked, this, [this, row] { change(row, 1); });
            // The switch is stored as the row's `more` button; its `_less` and `_values` entries
            // stay null, which change() has to allow for.
            _more[index] = toggle;
            line->addWidget(toggle, 0, Qt::AlignVCenter);
        } else {
            auto* less = rowButton(QStringLiteral("−"), this);
            auto* more = rowButton(QStringLiteral("+"), this);
            less->setFixedWidth(kStepButtonWidth);
            more->setFixedWidth(kStepButtonWidth);
            auto* value = sheetText(valueText(row), toolkit::pixelFont(16));
            value->setAlignment(Qt::AlignCenter);
            // The width is fixed so that − and + stay in place under the pointer while the text
            // between them changes length.
            value->setFixedWidth(kValueWidth);
            connect(less, &QAbstractButton::clicked, this, [this, row] { change(row, -1); });
            connect(more, &QAbstractButton::clicked, this, [this, row] { change(row, 1); });
            _less[index] = less;
            _more[index] = more;
            _values[index] = value;
            line->addWidget(less, 0, Qt::AlignVCenter);
            line->addWidget(value, 0, Qt::AlignVCenter);
            line->addWidget(more, 0, Qt::AlignVCenter);
        }
        column->addLayout(line, 1);
    }

    // The subtitles' timing, found from the video's speech: the sheet makes way for the bar
    // that shows the progress.
    auto* line = new QHBoxLayout();
    line->setContentsMargins(16, 0, 16, 0);
    line->addWidget(sheetText(QStringLiteral("字幕时间"), toolkit::pixelFont(16)), 0, Qt::AlignVCenter);
    line->addStretch(1);
    auto* align = rowButton(QStringLiteral("对齐字幕"), this);
    align->setObjectName(QStringLiteral("alignSubtitles"));
    connect(align, &QAbstractButton::clicked, this, [this] {
        // Copied to the stack because closing the route may destroy this sheet together with
        // `_onAlign`. After the click the handler touches only the copy. Reading the member at tap
        // time also lets setOnAlign() be called any time after construction.
        const std::function<void()> onAlign = _onAlign;
        static_cast<QAbstractButton*>(_closeButton)->click();
        if (onAlign) onAlign();
    });
    _alignButton = align;
    line->addWidget(align, 0, Qt::AlignVCenter);
    column->addLayout(line, 1);
}

// The steps count only for rows with a range; the two switches ignore them and flip on each call.
void StudySettingsSheet::change(Row row, int steps) {
    StudySettings& s = _settings;
    switch (row) {
        case playsPerTap:
            s.playsPerTap = std::clamp(s.playsPerTap + steps, StudySettings::kMinPlays, StudySettings::kMaxPlays);
            break;
        case pauseBetweenPlays:
            // A step past either end stays at that end: with the pause at 0, a tap on − gives 0
            // again, not a negative time.
            s.pauseBetweenPlays = std::clamp(s.pauseBetweenPlays + steps * StudySettings::kPauseStep,
                                             std::chrono::milliseconds(0), StudySettings::kMaxPause);
            break;
        case speed:
            s.speedPercent = std::clamp(s.speedPercent + steps * StudySettings::kSpeedStepPercent,
                                        StudySettings::kMinSpeedPercent, StudySettings::kMaxSpeedPercent);
            break;
        case slowPlays:
            s.slowPlays = s.slowPlays == StudySettings::SlowPlays::everyPlay ? StudySettings::SlowPlays::firstOnly
                                                                             : StudySettings::SlowPlays::everyPlay;
            break;
        case stopAtEveryCue:
            s.stopAtEveryCue = !s.stopAtEveryCue;
            break;
        case rowCount:
            // The count is no setting, and returning here also keeps it from indexing past the end
            // of the arrays below.
            return;
    }
    // `s` refers to `_settings`, so valueText() already reads the new value here. Switch rows have
    // no label and are skipped.
    if (_values[row]) _values[row]->setText(valueText(row));
    // The cast holds because `_more` is filled only with buttons made by rowButton().
    if (isSwitch(row)) static_cast<toolkit::FlatButton*>(_more[row])->setText(valueText(row));
    // Runs even when the clamp left the value as it was, so the receiver may get the same settings
    // twice. It comes last, after the row shows the new value.
    if (_onChanged) _onChanged(_settings);
}

}  // namespace app
