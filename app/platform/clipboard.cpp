/*
 * Passes text to the installed sink if there is one, otherwise to Qt's clipboard.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace app {

namespace {
Clipboard::Sink& sink() {
    static Clipboard::Sink current;
    return current;
}
}  // namespace

void Clipboard::setText(const QString& text) {
    if (sink()) {
        sink()(text);
        return;
    }
    // With no clipboard to be had, the text is dropped silently.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void Clipboard::setSink(Sink s) {
    sink() = std::move(s);
}

}  // namespace app
