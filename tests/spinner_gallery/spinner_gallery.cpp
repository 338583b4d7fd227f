// spinner_gallery [out.png [size]] — every spinner of the catalogue, white on the overlay's black box,
// at eight moments of its cycle, one row per spinner labelled with its member name.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "spinner_catalogue.h"
#include "toolkit/display_settings.h"

namespace {

// The moments are m / 8, from 0.000 to 0.875. The end of the cycle, 1, is not drawn.
constexpr int kMoments = 8;
constexpr int kLabelWidth = 200;
constexpr int kHeaderHeight = 30;

}  // namespace

int main(int argc, char** argv) {
    // Must run before QApplication is built, since that is when Qt picks its platform. Offscreen
    // lets the program work without a display, while a platform already set in the environment is
    // kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("spinner_gallery.png");
    // A larger size shows the details; cells grow with it.
    const double size = argc > 2 ? std::clamp(QByteArray(argv[2]).toDouble(), 8.0, 400.0) : 40.0;
    // At the default size of 40 a cell is 100 wide and a row 64 high, so the sheet is 200 + 8 *
    // 100 = 1000 pixels wide. At size 8 the row stays at 60, which leaves room for the two label
    // lines. A size that isn't a number parses as 0 and is raised to 8.
    const int cellWidth = int(size * 2.5);
    const int rowHeight = std::max(60, int(size * 1.6));

    const auto& catalogue = spinners_test::spinnerCatalogue();
    QImage sheet(kLabelWidth + kMoments * cellWidth, kHeaderHeight + int(catalogue.size()) * rowHeight,
                 QImage::Format_ARGB32_Premultiplied);
    // Alpha 230 of 255 is about 0.9.
    sheet.fill(QColor(0, 0, 0, 230));  // the overlay box: black at opacity 0.9
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QColor(160, 160, 160));
    painter.setFont(toolkit::pixelFont(12, QFont::Normal));
    for (int m = 0; m < kMoments; ++m)
        painter.drawText(QRect(kLabelWidth + m * cellWidth, 0, cellWidth, kHeaderHeight), Qt::AlignCenter,
                         QStringLiteral("t = %1").arg(double(m) / kMoments, 0, 'f', 3));

    for (size_t i = 0; i < catalogue.size(); ++i) {
        const auto& entry = catalogue[i];
        const int top = kHeaderHeight + int(i) * rowHeight;
        painter.setPen(QColor(70, 70, 70));
        painter.drawLine(0, top, sheet.width(), top);
        painter.setPen(Qt::white);
        painter.setFont(toolkit::pixelFont(14, QFont::Bold));
        painter.drawText(QRect(8, top + 8, kLabelWidth - 8, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("%1  %2").arg(i).arg(QString::fromLatin1(entry.member)));
        painter.setPen(QColor(160, 160, 160));
        painter.setFont(toolkit::pixelFont(11, QFont::Normal));
        painter.drawText(QRect(8, top + 30, kLabelWidth - 8, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromLatin1(entry.className));

        std::unique_ptr<app::SpinKitWidget> spinner(entry.make(Qt::white, size));
        // The widget is never shown or put in a layout, so it has to be given its size by hand
        // before it is rendered.
        spinner->resize(spinner->sizeHint());
        for (int m = 0; m < kMoments; ++m) {
            spinners_test::setMoment(*spinner, entry, double(m) / kMoments);
            const QPoint cellCentre(kLabelWidth + m * cellWidth + cellWidth / 2, top + rowHeight / 2);
            // Centres the widget in its cell. In the first cell at size 40 the centre is (250,
            // 62), so a widget 40 by 40 would start at (230, 42).
            const QPoint offset = cellCentre - QPoint(spinner->width() / 2, spinner->height() / 2);
            // Passing only DrawChildren leaves out the window background, which would otherwise
            // paint over the dark box.
            spinner->render(&painter, offset, QRegion(), QWidget::DrawChildren);
        }
    }
    // The painter must let go of the image before it is saved.
    painter.end();
    if (!sheet.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
