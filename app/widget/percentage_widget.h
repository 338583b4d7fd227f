#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace app {

// The seek bubble: the target time of a seek drag, centred over the video. Hidden at start.
class PercentageWidget : public QWidget {
    Q_OBJECT
public:
    explicit PercentageWidget(QWidget* parent = nullptr);

    // Installed by the bubble itself; the gesture layer calls them.
    std::function<void(const QString&)> percentageCallback;
    std::function<void(bool)> offstageCallback;

    QString _text;
    bool _offstage = true;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
};

}  // namespace app
