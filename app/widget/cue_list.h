#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QTimer>
#include <chrono>
#include <vector>

#include "subtitles/subtitle.h"

namespace app {

// The cues as rows of a list: one row per cue, in list order.
class CueListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<Subtitle>& subtitles() const { return _subtitles; }
    // Takes the cues over and resets the rows, unless they are the ones already shown.
    // Returns whether the rows changed.
    bool setSubtitles(const std::vector<Subtitle>& subtitles);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Subtitle> _subtitles;
};

// The page's cue list: rows of a fixed 120 logical pixels, each painted from its cue (number,
// time span, text as plain text), never one widget per row, so a file with 100,000 cues costs
// no more to show than one with ten. A tap and a long press on a row are reported with the
// row's position in the list.
class CueListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 120;

    explicit CueListView(QWidget* parent = nullptr);

    CueListModel* cueModel() const { return _model; }
    // Shows `subtitles`; a list of the same cues keeps its rows and its scroll position.
    // Returns whether the rows changed.
    bool setSubtitles(const std::vector<Subtitle>& subtitles);
    // The row held down by the pointer now, or -1.
    int pressedRow() const { return _pressedRow; }

    // The subtitle offset the rows' times are shown with: the times as the cues now play.
    void setOffset(std::chrono::microseconds offset);
    std::chrono::microseconds offset() const { return _offset; }
    // The row of the cue being played, marked with a thin bar at its left edge, or -1.
    void setPlayingRow(int row);
    int playingRow() const { return _playingRow; }
    // The width of that bar, in logical pixels.
    static constexpr int kPlayingBarWidth = 3;

signals:
    void tapped(int row);
    void longPressed(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cancelPress();

    CueListModel* _model;
    QTimer _longPressTimer;
    int _pressedRow = -1;
    QPoint _pressPosition;
    std::chrono::microseconds _offset{0};
    int _playingRow = -1;
};

}  // namespace app
