#pragma once

#include <QLatin1String>

// The SQLite channel. Statements always take their values as bound arguments, never spliced into
// the SQL text.
//
//   openDatabase {path}                 -> database id
//   execute {id, sql, arguments}        -> {rowsAffected, lastInsertId}
//   query {id, sql, arguments}          -> list of rows, each a map of column to value
//   closeDatabase {id}                  -> nothing
namespace tessa::channels::sqlite {

inline constexpr QLatin1StringView kName{"tessa/sqlite"};

namespace method {
inline constexpr QLatin1StringView kOpenDatabase{"openDatabase"};
inline constexpr QLatin1StringView kExecute{"execute"};
inline constexpr QLatin1StringView kQuery{"query"};
inline constexpr QLatin1StringView kCloseDatabase{"closeDatabase"};
}  // namespace method

namespace key {
inline constexpr QLatin1StringView kPath{"path"};
inline constexpr QLatin1StringView kId{"id"};
inline constexpr QLatin1StringView kSql{"sql"};
inline constexpr QLatin1StringView kArguments{"arguments"};
inline constexpr QLatin1StringView kRowsAffected{"rowsAffected"};
inline constexpr QLatin1StringView kLastInsertId{"lastInsertId"};
}  // namespace key

}  // namespace tessa::channels::sqlite
