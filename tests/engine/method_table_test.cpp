// Method tables: what a client's call puts on the channel, what the dispatch hands its handler,
// and that both sides of every channel's table agree.
#include <gtest/gtest.h>
#include <tessa/channels/device_orientation.h>
#include <tessa/channels/documents_directory.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/channels/outside_files.h>
#include <tessa/channels/screen_geometry.h>
#include <tessa/channels/speech_activity.h>
#include <tessa/channels/sqlite.h>
#include <tessa/channels/video_engine.h>
#include <tessa/channels/window_control.h>
#include <tessa/engine/method_table.h>

#include <QApplication>
#include <functional>

#include "support/task_runner.h"

namespace {

namespace key {
inline constexpr QLatin1StringView kId{"id"};
inline constexpr QLatin1StringView kSpeed{"speed"};
inline constexpr QLatin1StringView kText{"text"};
inline constexpr QLatin1StringView kCount{"count"};
inline constexpr QLatin1StringView kFlag{"flag"};
}  // namespace key

using Seek = tessa::Method<"seek", QVariantMap, tessa::Arg<qint64, key::kId>, tessa::Arg<double, key::kSpeed>>;
using Label = tessa::Method<"label", bool, tessa::Arg<QString, key::kText>, tessa::Arg<std::optional<int>, key::kCount>,
                            tessa::Arg<bool, key::kFlag>>;
using Ask = tessa::Method<"ask", QStringList>;
using Orient = tessa::Method<"orient", void, tessa::Whole<QVariantList>>;
using Table = tessa::MethodTable<Seek, Label, Ask, Orient>;

const QString kChannel = QStringLiteral("test/method_table");

// What a handler was handed, as plain values: the row's name and its arguments in order (an
// empty optional as an invalid value).
struct Received {
    QString method;
    QVariantList arguments;
};

template <typename T>
QVariant plain(const T& value) {
    if constexpr (tessa::channel_values::IsOptional<T>::value)
        return value ? tessa::channel_values::toVariant(*value) : QVariant();
    else
        return tessa::channel_values::toVariant(value);
}

// A value of each type a row may carry, different from what an absent key reads as.
template <typename T>
T sample() {
    if constexpr (tessa::channel_values::IsOptional<T>::value)
        return sample<typename T::value_type>();
    else if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_same_v<T, int>)
        return 7;
    else if constexpr (std::is_same_v<T, qint64>)
        return qint64(1) << 40;
    else if constexpr (std::is_same_v<T, double>)
        return 1.25;
    else if constexpr (std::is_same_v<T, QString>)
        return QStringLiteral("a text");
    else if constexpr (std::is_same_v<T, QStringList>)
        return QStringList{QStringLiteral("one"), QStringLiteral("two")};
    else if constexpr (std::is_same_v<T, QByteArray>)
        return QByteArray("\x00\x01\x01", 3);
    else if constexpr (std::is_same_v<T, QVariantMap>)
        return QVariantMap{{QStringLiteral("k"), 3}};
    else if constexpr (std::is_same_v<T, QVariantList>)
        return QVariantList{1, QStringLiteral("two")};
    else if constexpr (std::is_same_v<T, QVariant>)
        return QVariant(QStringLiteral("any"));
}

// Answers every row of any table: records what it was handed and replies with the sample of
// the row's reply type.
struct Recorder {
    Received* received;

    template <typename Row, typename... Rest>
    void handle(Row, const Rest&... rest) {
        const auto all = std::forward_as_tuple(rest...);
        constexpr std::size_t kArguments = sizeof...(Rest) - 1;  // the reply comes last
        received->method = Row::name;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (received->arguments.append(plain(std::get<I>(all))), ...);
        }
        (std::make_index_sequence<kArguments>{});
        const auto& reply = std::get<kArguments>(all);
        if constexpr (std::is_void_v<typename Row::Result>)
            reply.success();
        else
            reply.success(sample<typename Row::Result>());
    }
};

template <typename Table>
void serve(Received* received) {
    tessa::ChannelRegistry::instance().setHandler(
        kChannel, [received](const tessa::MethodCall& call, const tessa::MethodResult& result) {
            Recorder recorder{received};
            tessa::dispatch<Table>(recorder, call, result);
        });
}

class MethodTable : public ::testing::Test {
protected:
    void TearDown() override { tessa::ChannelRegistry::instance().setHandler(kChannel, {}); }
};

// The arguments as they travel: each under its key, with the type it was given, an empty
// optional left out; a row without arguments sends none, a whole-value row sends the value.
TEST_F(MethodTable, ArgumentsTravelUnderTheirKeysWithTheirTypes) {
    struct Case {
        const char* name;
        QVariant sent;
        QVariant expected;
    };
    const Case cases[] = {
        {"keys and types", Seek::arguments(5, 0.5),
         QVariantMap{{key::kId, QVariant::fromValue<qint64>(5)}, {key::kSpeed, 0.5}}},
        {"an optional given", Label::arguments(QStringLiteral("x"), 3, false),
         QVariantMap{{key::kText, QStringLiteral("x")}, {key::kCount, 3}, {key::kFlag, false}}},
        {"an optional left out", Label::arguments(QStringLiteral("x"), std::nullopt, true),
         QVariantMap{{key::kText, QStringLiteral("x")}, {key::kFlag, true}}},
        {"no arguments", Ask::arguments(), QVariant()},
        {"a whole value", Orient::arguments(QVariantList{1, 2}), QVariantList{1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sent, c.expected);
        if (c.sent.typeId() == QMetaType::QVariantMap) {
            const QVariantMap sent = c.sent.toMap(), expected = c.expected.toMap();
            for (auto it = expected.begin(); it != expected.end(); ++it)
                EXPECT_EQ(sent.value(it.key()).typeId(), it.value().typeId()) << qPrintable(it.key());
        }
    }
}

// What a plug-in reads from arguments that another client wrote, or left out.
TEST_F(MethodTable, ArgumentsReadAsTheirRowsTypes) {
    struct Case {
        const char* name;
        QVariant arguments;
        qint64 id;
        double speed;  // NaN: not a number
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"as written", QVariantMap{{key::kId, 9}, {key::kSpeed, 2}}, 9, 2.0},
        {"numbers in texts", QVariantMap{{key::kId, QStringLiteral("9")}, {key::kSpeed, QStringLiteral("0.5")}}, 9,
         0.5},
        {"absent", QVariantMap{}, 0, nan},
        {"a speed that is no number", QVariantMap{{key::kSpeed, QStringLiteral("fast")}}, 0, nan},
        {"not a map", QVariant(3), 0, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [id, speed] = Seek::read(c.arguments);
        EXPECT_EQ(id, c.id);
        if (std::isnan(c.speed))
            EXPECT_TRUE(std::isnan(speed));
        else
            EXPECT_EQ(speed, c.speed);
    }
    EXPECT_EQ(std::get<1>(Label::read(QVariantMap{})), std::nullopt);
    EXPECT_EQ(std::get<1>(Label::read(QVariantMap{{key::kCount, 0}})), std::optional<int>(0));
}

// Each row's call reaches its handler with its arguments, and the reply comes back as the row's
// type; a method no row names is not implemented, as before there were tables.
TEST_F(MethodTable, EachRowReachesItsHandlerAndAnUnknownMethodIsNotImplemented) {
    using testing_support::await;
    const tessa::MethodChannel channel(kChannel);
    Received received;
    serve<Table>(&received);

    EXPECT_EQ(await(Seek::call(channel, 12, 0.75)), sample<QVariantMap>());
    EXPECT_EQ(received.method, QStringLiteral("seek"));
    EXPECT_EQ(received.arguments, (QVariantList{QVariant::fromValue<qint64>(12), 0.75}));

    received = {};
    EXPECT_EQ(await(Label::call(channel, QStringLiteral("t"), std::nullopt, true)), true);
    EXPECT_EQ(received.arguments, (QVariantList{QStringLiteral("t"), QVariant(), true}));

    received = {};
    await(Orient::call(channel, QVariantList{1, 2}));
    EXPECT_EQ(received.arguments, (QVariantList{QVariant(QVariantList{1, 2})}));

    received = {};
    EXPECT_THROW(await(channel.invoke(QStringLiteral("seeks"))), tessa::MissingPluginError);
    EXPECT_TRUE(received.method.isEmpty());
}

// A handler's failure reaches the caller of the row as it is.
TEST_F(MethodTable, AFailureReachesTheCaller) {
    struct Failing {
        void handle(Ask, const tessa::Reply<QStringList>& reply) { reply.error("refused", "no"); }
        void handle(Seek, qint64, double, const tessa::MethodResult& result) { result.notImplemented(); }
        void handle(Label, const QString&, std::optional<int>, bool, const tessa::MethodResult&) {}
        void handle(Orient, const QVariantList&, const tessa::MethodResult&) {}
    };
    tessa::ChannelRegistry::instance().setHandler(kChannel,
                                                  [](const tessa::MethodCall& call, const tessa::MethodResult& result) {
                                                      Failing handler;
                                                      tessa::dispatch<Table>(handler, call, result);
                                                  });
    const tessa::MethodChannel channel(kChannel);
    try {
        testing_support::await(Ask::call(channel));
        ADD_FAILURE() << "the failure was not heard";
    } catch (const tessa::PlatformError& error) {
        EXPECT_EQ(error.code(), "refused");
    }
    EXPECT_THROW(testing_support::await(Seek::call(channel, 1, 1.0)), tessa::MissingPluginError);
}

// Every channel's table: each row's call reaches the handler with the values the client gave,
// and the handler's answer comes back as the row's reply type.
template <typename Table>
class ChannelTable : public MethodTable {};

template <typename Row>
void expectRoundTrip(const tessa::MethodChannel& channel, Received& received) {
    SCOPED_TRACE(qPrintable(QString(Row::name)));
    received = {};
    const auto values =
        std::apply([](auto... none) { return std::tuple{sample<decltype(none)>()...}; }, typename Row::Arguments{});
    QVariantList sent;
    std::apply([&](const auto&... value) { (sent.append(plain(value)), ...); }, values);
    auto call = std::apply([&](const auto&... value) { return Row::call(channel, value...); }, values);
    if constexpr (std::is_void_v<typename Row::Result>)
        testing_support::await(std::move(call));
    else
        EXPECT_EQ(testing_support::await(std::move(call)), sample<typename Row::Result>());
    EXPECT_EQ(received.method, QString(Row::name));
    EXPECT_EQ(received.arguments, sent);
}

template <typename... Rows>
void expectRoundTrips(tessa::MethodTable<Rows...>) {
    const tessa::MethodChannel channel(kChannel);
    Received received;
    serve<tessa::MethodTable<Rows...>>(&received);
    (expectRoundTrip<Rows>(channel, received), ...);
}

namespace channels = tessa::channels;
using Tables = ::testing::Types<channels::device_orientation::Methods, channels::documents_directory::Methods,
                                channels::outside_files::Methods, channels::screen_geometry::Methods,
                                channels::speech_activity::Methods, channels::sqlite::Methods,
                                channels::key_value_store::Methods, channels::window_control::Methods,
                                channels::video_engine::Methods, channels::video_engine::InstanceMethods>;
TYPED_TEST_SUITE(ChannelTable, Tables);

TYPED_TEST(ChannelTable, EachRowReachesItsHandlerWithItsArguments) {
    expectRoundTrips(TypeParam{});
}

}  // namespace
