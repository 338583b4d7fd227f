#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "study/study_settings.h"

class QAbstractButton;
class QLabel;

namespace app {

// The content of the study settings sheet: a header with its title "学习设置" and close cross, a
// divider, one row per setting with its value and either − and + or a switch, and a row with
// "对齐字幕". Each change is handed at once to `onChanged` with all the settings as they now are.
class StudySettingsSheet : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const StudySettings&)>;
    enum Row { playsPerTap, pauseBetweenPlays, speed, slowPlays, stopAtEveryCue, rowCount };

    StudySettingsSheet(StudySettings settings, OnChanged onChanged, QWidget* parent = nullptr);

    const StudySettings& settings() const { return _settings; }
    // The value shown in a row ("3 遍", "0.5 秒", "0.75×", "仅第一遍", "开").
    QString valueText(Row row) const;
    // The − and + of a row with steps; the switch of the others is its value, `more`.
    QAbstractButton* less(Row row) const { return _less[row]; }
    QAbstractButton* more(Row row) const { return _more[row]; }
    QWidget* closeButton() const { return _closeButton; }
    // "对齐字幕", at the foot: closes the sheet, then runs the action set here.
    QAbstractButton* alignButton() const { return _alignButton; }
    void setOnAlign(std::function<void()> onAlign) { _onAlign = std::move(onAlign); }

    // The texts of a row's value.
    static QString valueText(const StudySettings& settings, Row row);

private:
    // Steps a row's value by `steps` within its range (a switch flips), shows it and reports it.
    void change(Row row, int steps);

    StudySettings _settings;
    OnChanged _onChanged;
    std::array<QLabel*, rowCount> _values{};
    std::array<QAbstractButton*, rowCount> _less{};
    std::array<QAbstractButton*, rowCount> _more{};
    QWidget* _closeButton = nullptr;
    QAbstractButton* _alignButton = nullptr;
    std::function<void()> _onAlign;
};

}  // namespace app
