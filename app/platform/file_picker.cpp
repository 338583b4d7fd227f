#include "platform/file_picker.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace app {

namespace {
FilePicker::Source& source() {
    static FilePicker::Source current;
    return current;
}

// Qt's own widget dialog rather than the desktop's: it behaves the same everywhere and can be
// driven by keys (type a path, Return).
QCoro::Task<std::optional<QString>> pickWithDialog(QString extension) {
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("*.") + extension);
    dialog->setWindowModality(Qt::WindowModal);
    std::optional<QString> picked;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&picked](const QString& path) { picked = path; });
    dialog->open();
    // A named awaiter: GCC 12 may destroy a temporary one with a destructor twice.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    co_await finished;
    co_return picked;
}
}  // namespace

QCoro::Task<std::optional<QString>> FilePicker::pickFile(QString extension) {
    if (source()) return source()(std::move(extension));
    return pickWithDialog(std::move(extension));
}

void FilePicker::setSource(Source s) { source() = std::move(s); }

}  // namespace app
