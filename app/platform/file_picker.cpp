#include "platform/file_picker.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace app {

namespace {
FilePicker::Source& source() {
    static FilePicker::Source current;
    return current;
}

// Qt's own widget dialog rather than the desktop's: it behaves the same everywhere and can be
// driven by keys (type a path, Return).
QCoro::Task<std::optional<QString>> pickWithDialog(QString extension) {
    // Over the application's window, never over a dialog on its way out: a parent deleted
    // while this one is open would take it along before it can answer.
    QWidget* parent = QApplication::activeWindow();
    while (qobject_cast<QDialog*>(parent)) parent = parent->parentWidget() ? parent->parentWidget()->window() : nullptr;
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QString());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("*.") + extension);
    dialog->setWindowModality(Qt::WindowModal);
    std::optional<QString> picked;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [&picked](const QString& path) { picked = path; });
    dialog->open();
    // A named awaiter: GCC 12 may destroy a temporary one with a destructor twice. The awaiter
    // resumes through a queued call on the dialog itself, so the dialog must outlive the signal:
    // it is deleted here, not on close (a deletion on close drops that call and never resumes).
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    co_await finished;
    if (dialog) dialog->deleteLater();
    co_return picked;
}
}  // namespace

QCoro::Task<std::optional<QString>> FilePicker::pickFile(QString extension) {
    if (source()) return source()(std::move(extension));
    return pickWithDialog(std::move(extension));
}

void FilePicker::setSource(Source s) {
    source() = std::move(s);
}

}  // namespace app
