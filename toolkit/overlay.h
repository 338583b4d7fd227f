#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/view.h"

namespace toolkit {

class Overlay;

// True while the window is producing a frame: while layers are being built at its start, and
// while it lays out and paints. Work asked for then is put off until right after the frame.
bool isPersistentCallbacks();

// Runs the callback right after the frame in progress (or the next one).
void addPostFrameCallback(std::function<void()> callback);

// One layer of an Overlay. Its builder gives the layer's content each time the layer is built:
// a view, or none for an empty layer that draws nothing and takes no pointer input.
class OverlayEntry {
public:
    using Builder = std::function<ViewPtr()>;

    explicit OverlayEntry(Builder builder);
    virtual ~OverlayEntry();
    OverlayEntry(const OverlayEntry&) = delete;
    OverlayEntry& operator=(const OverlayEntry&) = delete;

    // Asks for the layer to be built again at the start of the next frame.
    virtual void markNeedsBuild();

    // The layer's live content, or nullptr while the layer is empty.
    QWidget* widget() const { return _widget; }
    Overlay* overlay() const { return _overlay; }

private:
    friend class Overlay;
    void build();

    Builder _builder;
    ViewPtr _view;
    QPointer<QWidget> _widget;
    QPointer<Overlay> _overlay;
    bool _dirty = true;
};

// A stack of layers, bottom to top, each filling the whole area. The stack takes its layers when
// it is made and builds them at once; a layer asking to be rebuilt is built at the start of the
// window's next frame, so several requests in one event cost one build.
class Overlay : public QWidget {
    Q_OBJECT
public:
    explicit Overlay(std::vector<std::shared_ptr<OverlayEntry>> initialEntries, QWidget* parent = nullptr);
    ~Overlay() override;

    const std::vector<std::shared_ptr<OverlayEntry>>& entries() const { return _entries; }

    // Draws the layers below the one whose content is `layer` inside `rect` (overlay coordinates) into an image of the
    // rect's size, for a layer that keeps a copy of what lies under it.
    QImage renderBelow(const QWidget* layer, const QRect& rect) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class OverlayEntry;
    void scheduleBuild();
    void buildDirtyEntries();
    void place(OverlayEntry& entry);
    void restack();

    std::vector<std::shared_ptr<OverlayEntry>> _entries;
    QPointer<QWidget> _watchedWindow;
};

}  // namespace toolkit
