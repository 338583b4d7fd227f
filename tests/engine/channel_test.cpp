#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QSize>
#include <optional>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/unawaited.h>

namespace {

int argc = 1;
char arg0[] = "engine_tests";
char* argv[] = {arg0, nullptr};

QCoreApplication& app() {
    static QCoreApplication application(argc, argv);
    return application;
}

QCoro::Task<> callTwice(QString* out) {
    tessa::MethodChannel channel(QStringLiteral("test/echo"));
    const QVariant first = co_await channel.invoke(QStringLiteral("echo"), 1);
    const QVariant second = co_await channel.invoke(QStringLiteral("echo"), 2);
    *out = first.toString() + second.toString();
}

TEST(Channel, RepliesArriveOnALaterTurn) {
    app();
    tessa::ChannelRegistry::instance().setHandler(
        "test/echo", [](const tessa::MethodCall& call, const tessa::MethodResult& result) { result.success(call.arguments); });
    QString out;
    tessa::unawaited(callTwice(&out));
    EXPECT_TRUE(out.isEmpty());
    for (int i = 0; i < 10 && out.isEmpty(); ++i) QCoreApplication::processEvents();
    EXPECT_EQ(out, "12");
}

}  // namespace
namespace {
QCoro::Task<> send(QString method, QVariant args = {}) {
    co_await tessa::MethodChannel(QStringLiteral("test/echo")).invoke(std::move(method), std::move(args));
}
QCoro::Task<> wrapper() { return send(QStringLiteral("x")); }
QCoro::Task<> outer(bool* done) {
    co_await wrapper();
    co_await wrapper();
    *done = true;
}
TEST(Channel, WrappedSend) {
    app();
    bool done = false;
    tessa::unawaited(outer(&done));
    for (int i = 0; i < 10 && !done; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}
}  // namespace
namespace {
struct Opts { std::optional<QSize> a; std::optional<QString> t; };
QCoro::Task<> prep(Opts o, std::function<QCoro::Task<>()> ready, bool* done) {
    co_await tessa::MethodChannel(QStringLiteral("test/echo")).invoke(QStringLiteral("w"));
    if (o.a) co_await wrapper();
    if (ready) co_await ready();
    *done = true;
}
QCoro::Task<> outer2(bool* done) {
    co_await wrapper();
    tessa::unawaited(prep(Opts{QSize(1,2), {}}, []() -> QCoro::Task<> { co_await wrapper(); }, done));
}
TEST(Channel, UnawaitedInsideCoroutine) {
    app();
    bool done = false;
    tessa::unawaited(outer2(&done));
    for (int i = 0; i < 20 && !done; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}
}  // namespace
#include <QColor>
namespace {
struct WO {
    std::optional<QSize> size; std::optional<bool> center; std::optional<QSize> minimumSize; std::optional<QSize> maximumSize;
    std::optional<bool> alwaysOnTop; std::optional<bool> fullScreen; std::optional<QColor> backgroundColor;
    std::optional<bool> skipTaskbar; std::optional<QString> title; std::optional<int> titleBarStyle; std::optional<bool> wbv;
};
QCoro::Task<> prep3(WO o, bool* done) {
    co_await tessa::MethodChannel(QStringLiteral("test/echo")).invoke(QStringLiteral("w"));
    if (o.size) co_await wrapper();
    *done = true;
}
QCoro::Task<> prep3w(bool* done) { WO o; o.size = QSize(1,1); o.backgroundColor = QColor(0,0,0,0); return prep3(o, done); }
TEST(Channel, BigOptions) {
    app();
    bool done = false;
    tessa::unawaited(prep3w(&done));
    for (int i = 0; i < 20 && !done; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}
}  // namespace
namespace {
struct WM { static QCoro::Task<> prep4(WO o, bool* done); };
QCoro::Task<> WM::prep4(WO o, bool* done) {
    co_await tessa::MethodChannel(QStringLiteral("test/echo")).invoke(QStringLiteral("w"));
    if (o.size) co_await wrapper();
    *done = true;
}
QCoro::Task<> prep4w(bool* done) { WO o; o.size = QSize(1,1); return WM::prep4(o, done); }
TEST(Channel, StaticMember) {
    app();
    bool done = false;
    tessa::unawaited(prep4w(&done));
    for (int i = 0; i < 20 && !done; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}
}  // namespace
