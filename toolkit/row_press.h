#pragma once

#include <QAbstractItemView>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <chrono>

namespace toolkit {

// How long a press must be held to count as a long press on the desktop: long enough that a
// slow click stays a tap, short enough that a held button feels answered.
inline constexpr std::chrono::milliseconds kLongPressDuration{500};

// Tells taps and long presses on the rows of a list apart. A press that is released before
// kLongPressDuration is a tap (emitted on release, on the row pressed); one that is held that
// long is a long press (emitted while still held; its release does nothing). Moving the pointer
// further than the drag distance, or leaving the row, cancels both.
class RowPressRecognizer : public QObject {
    Q_OBJECT
public:
    explicit RowPressRecognizer(QAbstractItemView* view);

signals:
    void tapped(int row);
    void longPressed(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancel();

    QAbstractItemView* _view;
    QObject* _viewport;
    QTimer _timer;
    int _row = -1;
    QPoint _pressAt;
};

}  // namespace toolkit
