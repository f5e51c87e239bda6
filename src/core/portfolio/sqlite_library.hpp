#pragma once
// SQLite, loaded on first use: only the watchlist and its reports need it, so the
// other commands start without mapping it.

#include <sqlite3.h>

#include <initializer_list>

namespace domain_quorvel::portfolio {

// Every function of SQLite the program calls, named without the "sqlite3_" prefix.
// clang-format off
#define DQ_SQLITE_FUNCTIONS(X) \
    X(open_v2) X(close_v2) X(exec) X(sleep) \
    X(busy_timeout) X(extended_result_codes) X(errmsg) X(errstr) X(extended_errcode) \
    X(db_filename) X(changes) X(last_insert_rowid) \
    X(prepare_v2) X(finalize) X(step) X(reset) X(clear_bindings) \
    X(bind_null) X(bind_text64) X(bind_int64) X(bind_double) \
    X(column_count) X(column_name) X(column_type) \
    X(column_int64) X(column_double) X(column_text) X(column_bytes) \
    X(create_function_v2) X(user_data) X(value_text) X(value_bytes) X(result_int)
// clang-format on

struct SqliteLibrary {
#define DQ_SQLITE_MEMBER(name) decltype(&sqlite3_##name) name = nullptr;
    DQ_SQLITE_FUNCTIONS(DQ_SQLITE_MEMBER)
#undef DQ_SQLITE_MEMBER
};

// Loads SQLite from the first of `names` that loads and has every function;
// throws DatabaseError, saying what to install, when none does.
SqliteLibrary load_sqlite(std::initializer_list<const char*> names);

// The system's SQLite, loaded on the first call; throws DatabaseError when it is
// missing (and tries again on the next call).
const SqliteLibrary& sqlite();

}  // namespace domain_quorvel::portfolio
