/*
 * Resolves every SQLite function the program calls from a shared library at run time, into a
 * SqliteLibrary table of function pointers. sqlite() loads it once per process, and the watchlist
 * code calls through that table.
 */
#include "core/portfolio/sqlite_library.hpp"

#include "core/foundation/platform/platform.hpp"
#include "core/portfolio/database.hpp"

namespace domain_quorvel::portfolio {

SqliteLibrary load_sqlite(std::initializer_list<const char*> names) {
    SqliteLibrary l;
    void* h = platform::load_library(names);
    auto bind = [h](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            platform::library_symbol(h, name));
        return fn != nullptr;
    };
#define DQ_SQLITE_BIND(name) &&bind(l.name, "sqlite3_" #name)
    // The macro turns this into `h && bind(...) && bind(...)...`, so a missing handle or the first
    // missing symbol stops the chain and `loaded` is false.
    const bool loaded = h DQ_SQLITE_FUNCTIONS(DQ_SQLITE_BIND);
#undef DQ_SQLITE_BIND
    if (!loaded) {
        throw DatabaseError(
            "The watchlist database is unavailable: the SQLite library could not be loaded "
            "(install libsqlite3)",
            SQLITE_CANTOPEN);
    }
    return l;
}

const SqliteLibrary& sqlite() {
    // A throwing initializer leaves this static uninitialised, so the next call tries the load
    // again.
    static const SqliteLibrary lib =
        load_sqlite({"libsqlite3.so.0", "libsqlite3.so", "sqlite3.dll", "libsqlite3-0.dll"});
    return lib;
}

}  // namespace domain_quorvel::portfolio
