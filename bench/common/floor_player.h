#pragma once

// The floor the engine is measured against: libmpv alone, driven as a minimal program would,
// with the engine's own options and the same software rendering at the size shown, each frame
// painted in a plain widget. Every benchmark's baseline is this one player.
#include <mpv/client.h>
#include <mpv/render.h>

#include <QByteArray>
#include <QImage>
#include <QWidget>
#include <functional>

namespace bench {

class FloorPlayer : public QWidget {
public:
    FloorPlayer();
    ~FloorPlayer() override;

    // Opens the file, paused on its first frame or playing from it.
    void open(const QByteArray& path, bool paused);
    void closeFile();
    void seek(double seconds);  // exact, absolute
    void setPause(bool pause);

    // Marks a start: painted() then tells whether a frame rendered since was painted.
    void arm();
    bool painted() const { return _paintedSinceArm; }
    bool restarted() const { return _restarted; }  // a seek since the last one started landed
    bool pauseAccepted() const { return _pauseAccepted; }
    bool hasFrame() const { return !_frame.isNull(); }

    // Called with each frame as it is painted.
    void setPaintListener(std::function<void(const QImage& frame)> listener) { _paintListener = std::move(listener); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drain();
    void renderFrame();

    mpv_handle* _core = nullptr;
    mpv_render_context* _render = nullptr;
    QImage _frame;
    std::function<void(const QImage&)> _paintListener;
    int _framesSinceArm = 0;
    bool _paintedSinceArm = false;
    bool _restarted = false;
    bool _pauseAccepted = false;
};

}  // namespace bench
