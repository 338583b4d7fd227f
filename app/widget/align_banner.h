#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;

namespace toolkit {
class FlatButton;
}

namespace app {

// The bar above the page's buttons that the subtitle alignment talks through, without holding
// the window: first its progress with 取消, then its question with 调整 and 保持. Each button
// hides the bar and then runs its action.
class AlignBanner : public QWidget {
    Q_OBJECT
public:
    explicit AlignBanner(QWidget* parent = nullptr);

    // "正在对齐字幕… 37%", and 取消.
    void showProgress(double fraction, std::function<void()> onCancel);
    // The question, with 调整 (apply) and 保持 (keep).
    void showQuestion(const QString& question, std::function<void()> onApply, std::function<void()> onKeep);

    QString text() const;
    toolkit::FlatButton* cancelButton() const { return _cancel; }
    toolkit::FlatButton* applyButton() const { return _apply; }
    toolkit::FlatButton* keepButton() const { return _keep; }

protected:
    // The bar takes the pointer events on itself; they do not reach what lies below.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* _label;
    QProgressBar* _progress;
    toolkit::FlatButton* _cancel;
    toolkit::FlatButton* _apply;
    toolkit::FlatButton* _keep;
    std::function<void()> _onCancel;
    std::function<void()> _onApply;
    std::function<void()> _onKeep;
};

}  // namespace app
