#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace toolkit {
class Overlay;
}

namespace app {

class EasyLoadingOverlayEntry;

// Puts the loading layer above the application content: an overlay stack with the content at the
// bottom and the loading layer on top, each filling the whole area.
class EasyLoadingRoot : public QWidget {
    Q_OBJECT
public:
    explicit EasyLoadingRoot(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    toolkit::Overlay* overlay() const { return _overlay; }
    const std::shared_ptr<EasyLoadingOverlayEntry>& _overlayEntry() const { return _overlayEntryField; }

private:
    QPointer<QWidget> _child;
    std::shared_ptr<EasyLoadingOverlayEntry> _overlayEntryField;
    toolkit::Overlay* _overlay = nullptr;
};

}  // namespace app
