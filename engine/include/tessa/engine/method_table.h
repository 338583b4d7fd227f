#pragma once

// A channel's methods as a table of types, one row per method: its name, what it answers and
// its arguments (each a key and the type it carries). Both sides follow from the row: the App
// side calls `Row::call(channel, values...)` and gets the reply as the row's type; the plug-in
// side hands a call to `tessa::dispatch<Table>(handler, call, result)`, which reads the row's
// arguments and calls `handler.handle(Row{}, arguments..., reply)`.
//
// Rows are types rather than macro lines so that the compiler checks both sides: a client passes
// exactly the row's argument types, and a handler that lacks an overload for a row of its table,
// or takes other types, does not compile.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tessa/engine/method_channel.h"

namespace tessa {

// A method's name as a template argument, so that each row is a type of its own.
template <std::size_t N>
struct MethodName {
    char text[N];
    constexpr MethodName(const char (&name)[N]) { std::copy_n(name, N, text); }
    constexpr QLatin1StringView view() const { return QLatin1StringView(text, qsizetype(N - 1)); }
};

namespace channel_values {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The value as it travels: a Qt variant of the type itself, so that a plug-in that checks the
// type it was handed (an integer, a text) sees what the client meant.
template <typename T>
QVariant toVariant(const T& value) {
    return QVariant::fromValue(value);
}
inline QVariant toVariant(const QVariant& value) {
    return value;
}

// What a value that arrived means as T. Absent or mistyped values read as Qt reads them (0,
// false, empty), except a double, which reads as NaN unless it is a number.
template <typename T>
T fromVariant(const QVariant& value) {
    if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return value.toBool();
    else if constexpr (std::is_same_v<T, int>)
        return value.toInt();
    else if constexpr (std::is_same_v<T, qint64>)
        return value.toLongLong();
    else if constexpr (std::is_same_v<T, double>) {
        bool number = false;
        const double read = value.toDouble(&number);
        return number ? read : std::numeric_limits<double>::quiet_NaN();
    } else if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else if constexpr (std::is_same_v<T, QStringList>)
        return value.toStringList();
    else if constexpr (std::is_same_v<T, QByteArray>)
        return value.toByteArray();
    else if constexpr (std::is_same_v<T, QVariantMap>)
        return value.toMap();
    else if constexpr (std::is_same_v<T, QVariantList>)
        return value.toList();
    else
        static_assert(!sizeof(T), "a channel value is a bool, int, qint64, double, text, list or map");
}

}  // namespace channel_values

// One argument of a method: the key it travels under in the arguments map and its type. An
// std::optional is left out of the map when empty, and is empty when its key is absent.
template <typename T, const QLatin1StringView& Key>
struct Arg {
    using Type = T;

    static void write(QVariantMap& arguments, const T& value) {
        if constexpr (channel_values::IsOptional<T>::value) {
            if (value) arguments.insert(Key, channel_values::toVariant(*value));
        } else {
            arguments.insert(Key, channel_values::toVariant(value));
        }
    }
    static T read(const QVariantMap& arguments) {
        if constexpr (channel_values::IsOptional<T>::value) {
            const auto found = arguments.constFind(Key);
            if (found == arguments.constEnd()) return std::nullopt;
            return channel_values::fromVariant<typename T::value_type>(*found);
        } else {
            return channel_values::fromVariant<T>(arguments.value(Key));
        }
    }
};

// The reply side as the handler sees it: success takes the row's reply type.
template <typename R>
class Reply : public MethodResult {
public:
    explicit Reply(MethodResult result) : MethodResult(std::move(result)) {}
    void success(const R& value) const { MethodResult::success(channel_values::toVariant(value)); }
};
template <>
class Reply<void> : public MethodResult {
public:
    explicit Reply(MethodResult result) : MethodResult(std::move(result)) {}
    void success() const { MethodResult::success(); }
};

// What every row has: its name, its reply type, and the call with arguments already written.
template <MethodName Name, typename R>
struct MethodBase {
    static constexpr QLatin1StringView name = Name.view();
    using Result = R;

    // Calls the method on `channel` and waits for its reply. Throws as MethodChannel::invoke.
    // With arguments written by the caller: a client that adds an address of its own.
    static QCoro::Task<R> send(MethodChannel channel, QVariant arguments) {
        const QVariant reply = co_await channel.invoke(QString(name), std::move(arguments));
        if constexpr (!std::is_void_v<R>) co_return channel_values::fromVariant<R>(reply);
    }
};

// One row: a method `Name` that answers R (void for nothing) and takes Args, each an Arg. With
// `Whole<T>` as its only argument, the arguments are that one value instead of a map.
template <MethodName Name, typename R, typename... Args>
struct Method : MethodBase<Name, R> {
    using Arguments = std::tuple<typename Args::Type...>;

    static QVariant arguments(const typename Args::Type&... values) {
        if constexpr (sizeof...(Args) == 0) {
            return {};
        } else {
            QVariantMap map;
            (Args::write(map, values), ...);
            return map;
        }
    }
    static std::tuple<typename Args::Type...> read(const QVariant& arguments) {
        [[maybe_unused]] const QVariantMap map = arguments.toMap();
        return {Args::read(map)...};
    }

    // Calls the method on `channel` and waits for its reply. Throws as MethodChannel::invoke.
    static QCoro::Task<R> call(MethodChannel channel, const typename Args::Type&... values) {
        return Method::send(std::move(channel), arguments(values...));
    }

    // Whether `handler` answers this row, given the leading `Context` values dispatch passes.
    template <typename Handler, typename... Context>
    static constexpr bool handledBy = requires(Handler& handler, Context&... context,
                                               const typename Args::Type&... values, const Reply<R>& reply) {
        handler.handle(Method{}, context..., values..., reply);
    };

    template <typename Handler, typename... Context>
    static void answer(Handler& handler, const MethodCall& call, const MethodResult& result, Context&... context) {
        std::apply([&](const auto&... values) { handler.handle(Method{}, context..., values..., Reply<R>(result)); },
                   read(call.arguments));
    }
};

// A method whose arguments are one value of type T, not a map.
template <typename T>
struct Whole {};

template <MethodName Name, typename R, typename T>
struct Method<Name, R, Whole<T>> : MethodBase<Name, R> {
    using Arguments = std::tuple<T>;

    static QVariant arguments(const T& value) { return channel_values::toVariant(value); }
    static std::tuple<T> read(const QVariant& arguments) { return {channel_values::fromVariant<T>(arguments)}; }
    static QCoro::Task<R> call(MethodChannel channel, const T& value) {
        return Method::send(std::move(channel), arguments(value));
    }

    template <typename Handler, typename... Context>
    static constexpr bool handledBy = requires(Handler& handler, Context&... context, const T& value,
                                               const Reply<R>& reply) {
        handler.handle(Method{}, context..., value, reply);
    };

    template <typename Handler, typename... Context>
    static void answer(Handler& handler, const MethodCall& call, const MethodResult& result, Context&... context) {
        handler.handle(Method{}, context..., std::get<0>(read(call.arguments)), Reply<R>(result));
    }
};

// The methods of one channel (or of one part of it).
template <typename... Rows>
struct MethodTable {
    static bool contains(const QString& method) { return ((method == Rows::name) || ...); }

    // Calls `found(Row{})` for the row named `method`; false when none is.
    template <typename Found>
    static bool find(const QString& method, Found&& found) {
        return ((method == Rows::name && (found(Rows{}), true)) || ...);
    }
};

namespace method_table {
template <typename Table, typename Handler, typename... Context>
struct Check;
template <typename... Rows, typename Handler, typename... Context>
struct Check<MethodTable<Rows...>, Handler, Context...> {
    template <typename Row>
    static constexpr bool handles() {
        static_assert(Row::template handledBy<Handler, Context...>,
                      "the handler needs handle(Row, context..., the row's arguments..., reply) for this row");
        return Row::template handledBy<Handler, Context...>;
    }
    static constexpr bool value = (handles<Rows>() && ...);
};
}  // namespace method_table

// Whether `Handler` answers every row of `Table`.
template <typename Handler, typename Table, typename... Context>
concept HandlesTable = method_table::Check<Table, Handler, Context...>::value;

// Answers `call` through the row of `Table` it names: reads the row's arguments and calls
// handler.handle(Row{}, context..., arguments..., reply). A method the table does not hold is
// answered as not implemented.
template <typename Table, typename Handler, typename... Context>
requires HandlesTable<Handler, Table, Context...>
void dispatch(Handler& handler, const MethodCall& call, const MethodResult& result, Context&... context) {
    const bool found =
        Table::find(call.method, [&](auto row) { decltype(row)::answer(handler, call, result, context...); });
    if (!found) result.notImplemented();
}

}  // namespace tessa
