#include "core/portfolio/sqlite_library.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/portfolio/database.hpp"

namespace pf = domain_quorvel::portfolio;

namespace {

// SQLite is loaded on first use: a system without it gets a message that says
// what is missing when the watchlist is opened, not a crash at start.
TEST(SqliteLibrary, MissingOrForeignLibraryIsAClearError) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> names;
    };
    for (const Case& c :
         {Case{"no such file", {"libsqlite3-not-installed.so.0"}},
          Case{"a library without SQLite in it", {"libc.so.6"}}, Case{"none named", {}}}) {
        SCOPED_TRACE(c.what);
        try {
            pf::load_sqlite(c.names);
            FAIL() << "loaded";
        } catch (const pf::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The watchlist database is unavailable: the SQLite library could not be "
                      "loaded (install libsqlite3)");
            EXPECT_EQ(e.primary_code(), SQLITE_CANTOPEN);
        }
    }
}

TEST(SqliteLibrary, FirstNameThatLoadsIsTaken) {
    const pf::SqliteLibrary lib =
        pf::load_sqlite({"libsqlite3-not-installed.so.0", "libsqlite3.so.0"});
    sqlite3* db = nullptr;
    ASSERT_EQ(lib.open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(
        lib.exec(db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(lib.last_insert_rowid(db), 1);
    lib.close_v2(db);
}

}  // namespace
