#pragma once

// Where things are on the player page, from the window's size, and the import flow a user goes
// through, shared by the end-to-end tests.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

#include "e2e_harness.h"

namespace e2e {

struct PageGeometry {
    QSize window;
    int videoBottom() const { return int(std::lround(window.width() * 9.0 / 16.0)); }
    QRect videoArea() const { return QRect(0, 0, window.width(), videoBottom()); }
    QPoint button(int index) const {
        const double width = (window.width() - 35) / 4.0;
        const double gap = (window.width() - 20 - 4 * width) / 3.0;
        return QPoint(int(10 + index * (width + gap) + width / 2), window.height() - 30 - 18);
    }
    int sheetTop() const { return window.height() - int(std::lround(window.height() * 0.3)); }
    QRect sheet() const { return QRect(0, sheetTop(), window.width(), window.height() - sheetTop()); }
    // The sheet's rows share what the header (57 high with its divider) leaves.
    QPoint sheetRow(int index) const {
        const int top = sheetTop() + 57;
        const int height = (window.height() - top) / 2;
        return QPoint(window.width() / 2, top + index * height + height / 2);
    }
    QRect cueArea() const { return QRect(0, videoBottom(), window.width(), button(0).y() - 18 - videoBottom()); }
    // The cue row shown at `index` from the top of the list (rows are 120 high), without the
    // scroll bar at its right.
    QRect cueRow(int index) const { return QRect(0, videoBottom() + index * 120, window.width() - 20, 120); }
};

// Mean grey of the 5 x 5 square around `at`.
inline double meanGrey(const QImage& image, QPoint at) {
    double sum = 0;
    int n = 0;
    for (int y = at.y() - 2; y <= at.y() + 2; ++y)
        for (int x = at.x() - 2; x <= at.x() + 2; ++x, ++n) sum += qGray(image.pixel(x, y));
    return sum / n;
}

// The bars over a plain grey video in a 600-wide window (`videoArea` is its 600 x 338 picture):
// shown, both darken their edge of the video; hidden, the edges are as bright as the middle.
struct BarProbes {
    static constexpr QPoint probe{450, 100};        // plain video, away from every control
    static constexpr QPoint topStrip{450, 2};       // under the top bar's darkest edge
    static constexpr QPoint bottomStrip{450, 334};  // under the bottom bar's darkest edge
};
inline bool barsShownOn(const QImage& videoArea) {
    const double middle = meanGrey(videoArea, BarProbes::probe);
    return meanGrey(videoArea, BarProbes::topStrip) < middle * 0.6 &&
           meanGrey(videoArea, BarProbes::bottomStrip) < middle * 0.6;
}
inline bool barsHiddenOn(const QImage& videoArea) {
    const double middle = meanGrey(videoArea, BarProbes::probe);
    return std::abs(meanGrey(videoArea, BarProbes::topStrip) - middle) < 6 &&
           std::abs(meanGrey(videoArea, BarProbes::bottomStrip) - middle) < 6;
}

// The import sheet stands there when its header shows: the dark title "导入文件" on the sheet's
// light card, 16 in from its top-left corner. Neither the page (black by night, white with light
// blue and grey text by day) nor its darkening barrier shows dark text on white there.
inline bool sheetIsUp(const QImage& sheetArea) {
    const QRect title(16, 16, 64, 20);
    if (sheetArea.width() < title.right() || sheetArea.height() < title.bottom()) return false;
    int dark = 0, light = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x) {
            const QColor c = sheetArea.pixelColor(x, y);
            if (c.red() < 70 && c.green() < 70 && c.blue() < 70) ++dark;
            if (c.red() > 235 && c.green() > 235 && c.blue() > 235) ++light;
        }
    const int all = title.width() * title.height();
    return dark >= all / 20 && light >= all / 2;
}

// Presses "导入", picks the row, types the path into the file dialog and presses Return.
inline void importThroughTheDialog(HostSession& host, int row, const QString& path) {
    const PageGeometry page{host.windowGeometry().size()};
    // The loading overlay of an import just finished holds the window until it has faded, and
    // swallows a click meanwhile, as it should: press again until the sheet stands there.
    bool shown = false;
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
        host.click(page.button(3));
        shown = waitFor([&] { return sheetIsUp(host.grab(page.sheet())); }, 5000);
    }
    ASSERT_TRUE(shown) << "no import sheet";
    ASSERT_TRUE(host.waitUntilStill(page.sheet()));
    host.click(page.sheetRow(row));
    const std::optional<QString> dialog = host.waitForOtherWindow();
    ASSERT_TRUE(dialog) << "no file dialog";
    // On a busy machine the name field's completion can come up in the middle of the typing
    // and take a key: then the name is typed again over what the field holds.
    bool gone = false;
    for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
        host.focus(*dialog);
        if (attempt > 0) {
            host.key(QStringLiteral("alt+n"));  // the "File name" field
            host.key(QStringLiteral("ctrl+a"));
        }
        host.type(path);
        host.key(QStringLiteral("Return"));
        // The completion may take the first Return for itself.
        if (!host.waitForWindowGone(*dialog, 1500)) host.key(QStringLiteral("Return"));
        gone = host.waitForWindowGone(*dialog);
    }
    ASSERT_TRUE(gone) << "the file dialog stayed";
}

}  // namespace e2e
