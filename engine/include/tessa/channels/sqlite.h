#pragma once

#include <tessa/engine/method_table.h>

// The SQLite channel. Statements always take their values as bound arguments, never spliced into
// the SQL text.
namespace tessa::channels::sqlite {

inline constexpr QLatin1StringView kName{"tessa/sqlite"};

namespace key {
inline constexpr QLatin1StringView kPath{"path"};
inline constexpr QLatin1StringView kId{"id"};
inline constexpr QLatin1StringView kSql{"sql"};
inline constexpr QLatin1StringView kArguments{"arguments"};
inline constexpr QLatin1StringView kRowsAffected{"rowsAffected"};
inline constexpr QLatin1StringView kLastInsertId{"lastInsertId"};
}  // namespace key

// The database's id.
using OpenDatabase = tessa::Method<"openDatabase", qint64, tessa::Arg<QString, key::kPath>>;
// {rowsAffected, lastInsertId}
using Execute = tessa::Method<"execute", QVariantMap, tessa::Arg<qint64, key::kId>, tessa::Arg<QString, key::kSql>,
                              tessa::Arg<QVariantList, key::kArguments>>;
// The rows, each a map of column to value.
using Query = tessa::Method<"query", QVariantList, tessa::Arg<qint64, key::kId>, tessa::Arg<QString, key::kSql>,
                            tessa::Arg<QVariantList, key::kArguments>>;
using CloseDatabase = tessa::Method<"closeDatabase", void, tessa::Arg<qint64, key::kId>>;

using Methods = tessa::MethodTable<OpenDatabase, Execute, Query, CloseDatabase>;

}  // namespace tessa::channels::sqlite
