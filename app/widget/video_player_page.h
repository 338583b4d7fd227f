#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <qcoro/qcorotask.h>
#include <toolkit/flat_button.h>

namespace app {

// The application's only screen: the video area, the cue list (or a tip), four buttons.
class VideoPlayerPage : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerPage(QWidget* parent = nullptr);
};

namespace detail {

// The page's state: its fields, its start (constructor), build and removal (destructor).
class VideoPlayerPageState : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerPageState(QWidget* parent = nullptr);
    ~VideoPlayerPageState() override;

    // Fields.
    QPointer<QWidget> playerView;
    bool nightMode = true;
    QString videoExtension = QStringLiteral("MP4");
    QString subtitleExtension = QStringLiteral("srt");

    static constexpr double kRowHeight = 120;
    static constexpr double kButtonInsetX = 10;
    static constexpr double kButtonInsetBottom = 30;
    static constexpr double kButtonHeight = 36;
    static inline const std::array<QString, 4> kButtonLabels{
        QStringLiteral("搜索"), QStringLiteral("定位"), QStringLiteral("记录"), QStringLiteral("导入")};

    // Measures, in logical pixels.
    QSize _window() const;
    double _width() const { return _window().width(); }
    double _height() const { return _width() * 9 / 16; }
    double buttonWidth() const { return (_window().width() - 35) / 4.0; }

    // Redraws the page from its fields.
    void build();

    QWidget* videoArea() const { return _videoArea; }
    QWidget* subView() const { return _subView; }
    toolkit::FlatButton* button(int index) const { return _buttons.at(index); }

    QCoro::Task<> _onBtnPress(int index);

    // The tip shown while there are no cues.
    static QString tipText();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initState();
    // The open-result handler: shows the delivered view of a video that opened.
    void _onVideoInitialized(bool flag, std::unique_ptr<QWidget> view);
    QWidget* safeAreaPlayerUI();
    QWidget* _buildSubView();
    void layoutChildren();

    QPointer<QWidget> _videoArea;
    QPointer<QWidget> _subView;
    std::array<toolkit::FlatButton*, 4> _buttons{};
};

}  // namespace detail
}  // namespace app
