// The floors for start-up: a bare Qt Widgets program that shows a 600×800 window and says so
// on standard error, like TessaHost's trace does.
//   bare_window        an empty window: no font is ever loaded
//   bare_window text   the same Chinese texts the player's first screen shows, so the CJK
//                      font is loaded and laid out as in the player
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {
QFont pixelFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

void addTexts(QWidget& window) {
    auto* column = new QVBoxLayout(&window);
    auto* buttons = new QHBoxLayout();
    for (const char* label : {"搜索", "定位", "记录", "导入"}) {
        auto* button = new QPushButton(QString::fromUtf8(label));
        button->setFont(pixelFont(14));
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    for (const char* line : {"提示：", " - 点击导入，先导入视频，再导入字幕～ ", " - 视频与字幕名必须保持一致～ ",
                             " - 联系作者 ", " ☞ 微博：@TessaPlayer", " ☞ 邮箱：tessa.player@example.com"}) {
        auto* text = new QLabel(QString::fromUtf8(line));
        text->setFont(pixelFont(16));
        column->addWidget(text);
    }
    column->addStretch();
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(600, 800);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0) addTexts(window);
    QTimer::singleShot(0, &window, [&window] {
        window.show();
        std::fprintf(stderr, "shown\n");
        std::fflush(stderr);
    });
    return application.exec();
}
