/*
 * Wraps the SQLite C API, reached through the sqlite() function table, in three layers: Value and
 * Record for dynamically typed column values, Statement as a movable owner of one prepared
 * statement, and Connection as the owner of an open database handle. Connection::prepare hands out
 * Statements that keep the raw handle so their failures report the connection's message. Failing
 * result codes funnel into throw_database_error, which picks the exception type from the code.
 * Opening either tries read-only URIs in turn or opens read-write, running a first statement that
 * reads the file before further setup; store_path and store_connection_options supply the
 * configured location and busy timeout.
 */
#include "core/portfolio/database.hpp"

#include "core/foundation/config.hpp"
#include "core/foundation/export_text.hpp"
#include "core/foundation/money.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/portfolio/sqlite_library.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

namespace domain_quorvel::portfolio {

// ---- Values --------------------------------------------------------------------

const Value* Record::find(std::string_view column) const {
    // Linear search in column order: with duplicate names, such as two joined columns both called
    // id, the first wins; a missing column gives nullptr, which the typed readers turn into an
    // empty or zero value.
    for (const auto& [name, value] : fields) {
        if (name == column) return &value;
    }
    return nullptr;
}

std::string Record::text(std::string_view column) const {
    const Value* v = find(column);
    if (!v) return {};
    // Numbers are rendered as text, integers in decimal and reals through repr_real; a null value
    // gives empty text, like a missing column.
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(v)) return repr_real(*d);
    return {};
}

std::int64_t Record::integer(std::string_view column) const {
    const Value* v = find(column);
    if (!v) return 0;
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
    if (auto* d = std::get_if<double>(v)) {
        // NaN and infinities give 0; other reals truncate toward zero, so -2.7 gives -2.
        if (!std::isfinite(*d)) return 0;
        return static_cast<std::int64_t>(*d);
    }
    // strtoll reads a leading integer and stops at the first other character, so "42abc" gives 42
    // and "abc" gives 0.
    if (auto* s = std::get_if<std::string>(v)) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double Record::real(std::string_view column) const {
    const Value* v = find(column);
    if (!v) return 0.0;
    if (auto* d = std::get_if<double>(v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    // strtod likewise reads only a leading number: "12.5 USD" gives 12.5, text without one gives
    // 0.0.
    if (auto* s = std::get_if<std::string>(v)) return std::strtod(s->c_str(), nullptr);
    return 0.0;
}

std::string repr_real(double value) {
    std::string out;
    export_text::append_real(out, value);
    return out;
}

double round_places(double value, int places) { return money::round_half_even(value, places); }

// ---- Errors --------------------------------------------------------------------

void throw_database_error(sqlite3* db, int rc) {
    // The extended code is wanted for the finer constraint cases, but when its primary code (the
    // low byte) disagrees with rc, rc itself is kept so the thrown code matches the failure the
    // caller saw.
    int code = db ? sqlite().extended_errcode(db) : rc;
    if ((code & 0xff) != (rc & 0xff)) code = rc;
    std::string message = db ? sqlite().errmsg(db) : sqlite().errstr(rc);
    // Only unique and primary-key violations become DuplicateDomainError; other constraint
    // failures, such as foreign keys, fall through to DatabaseError.
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        throw DuplicateDomainError(message, code);
    }
    // Every read-only subcode matches on the low byte; the message names the main database file
    // when the handle knows one.
    if ((code & 0xff) == SQLITE_READONLY) {
        std::string where;
        if (db) {
            if (const char* file = sqlite().db_filename(db, "main"); file && *file) {
                where = fmt::format(" {}", file);
            }
        }
        throw ReadOnlyStoreError(
            fmt::format("The watchlist database{} is read-only: {}.", where, message), code);
    }
    throw DatabaseError(message, code);
}

// ---- Statement -----------------------------------------------------------------

Statement::~Statement() {
    // A moved-from Statement holds a null stmt_, so it finalizes nothing.
    if (stmt_) sqlite().finalize(stmt_);
}

// Nulling the source's pointers leaves exactly one object to finalize the statement.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The statement already held is finalized before taking over the other's; a self-move
        // changes nothing.
        if (stmt_) sqlite().finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void Statement::fail(int rc) const { throw_database_error(db_, rc); }

Statement& Statement::bind(int index, const Value& value) {
    return std::visit(
        [&](const auto& v) -> Statement& {
            using T = std::decay_t<decltype(v)>;
            // std::monostate binds as SQL NULL; strings go through the string_view overload and
            // the remaining alternatives through their own, so all share the same error path.
            if constexpr (std::is_same_v<T, std::monostate>) {
                int rc = sqlite().bind_null(stmt_, index);
                if (rc != SQLITE_OK) fail(rc);
                return *this;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return bind(index, std::string_view(v));
            } else {
                return bind(index, v);
            }
        },
        value);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end right
    // after it; the explicit size means it need not be NUL-terminated.
    int rc =
        sqlite().bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
    int rc = sqlite().bind_int64(stmt_, index, number);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

Statement& Statement::bind(int index, double number) {
    int rc = sqlite().bind_double(stmt_, index, number);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

Statement& Statement::bind_all(const std::vector<Value>& values) {
    // SQLite numbers parameters from 1, so values[0] binds to ?1; extra values make bind throw on
    // the range error, and parameters left unbound stay NULL.
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
    return *this;
}

bool Statement::step() {
    // Any code other than ROW or DONE throws, including BUSY once the busy timeout has passed;
    // fail does not return.
    int rc = sqlite().step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
}

// Steps until DONE and discards rows, for statements whose rows are not needed.
void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // reset lets the statement run again from the start; clear_bindings turns every parameter back
    // to NULL, so a reuse must bind all of them afresh.
    sqlite().reset(stmt_);
    sqlite().clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite().column_count(stmt_); }

std::string Statement::column_name(int index) const {
    const char* name = sqlite().column_name(stmt_, index);
    return name ? name : "";
}

Value Statement::column(int index) const {
    // The storage class is read per row, so one column can yield different alternatives on
    // different rows; blobs come back as bytes in a std::string.
    switch (sqlite().column_type(stmt_, index)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite().column_int64(stmt_, index)};
        case SQLITE_FLOAT:
            return sqlite().column_double(stmt_, index);
        case SQLITE_NULL:
            return std::monostate{};
        default:
            return column_text(index);  // text and blobs
    }
}

std::int64_t Statement::column_int(int index) const { return sqlite().column_int64(stmt_, index); }

double Statement::column_double(int index) const { return sqlite().column_double(stmt_, index); }

std::string Statement::column_text(int index) const {
    const auto* p = sqlite().column_text(stmt_, index);
    // The length is asked for after column_text, the order SQLite needs so the count matches the
    // converted text; a NULL column gives a null pointer and empty text.
    int n = sqlite().column_bytes(stmt_, index);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
             : std::string();
}

bool Statement::column_is_null(int index) const {
    return sqlite().column_type(stmt_, index) == SQLITE_NULL;
}

Record Statement::record() const {
    // Reads the current row only, so it is meaningful just after step() returned true.
    Record r;
    int n = column_count();
    r.fields.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) r.fields.emplace_back(column_name(i), column(i));
    return r;
}

// ---- Connection ----------------------------------------------------------------

constexpr std::chrono::milliseconds OPEN_RETRY_STEP{20};

namespace {

// `path` as an SQLite file URI with the given query: every byte outside the
// unreserved characters and "/" written as %XX.
std::string file_uri(const std::filesystem::path& path, std::string_view query) {
    // Encoding keeps characters such as "?", "#" and "%" in the path from being read as URI
    // syntax: "/data/my db" becomes "file:/data/my%20db?mode=ro".
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += fmt::format("%{:02X}", c);
        }
    }
    return fmt::format("{}?{}", uri, query);
}

}  // namespace

bool store_writable(const std::filesystem::path& path) {
    std::error_code ec;
    // The folder is checked first because SQLite writes journal and WAL side files beside the
    // database; a file that does not exist yet, or whose existence check fails, counts as writable
    // when its folder is.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!platform::is_writable_directory(folder)) return false;
    return !std::filesystem::exists(path, ec) || platform::is_writable_file(path);
}

Connection::Connection(const std::filesystem::path& path, const ConnectionOptions& options)
    : path_(path) {
    // The error is built while the handle is still open so its message and extended code can be
    // read, then the handle is closed and db_ nulled for the destructor.
    auto opening_error = [&](int rc) -> DatabaseError {
        std::string reason = db_ ? sqlite().errmsg(db_) : sqlite().errstr(rc);
        int code = db_ ? sqlite().extended_errcode(db_) : rc;
        if (db_) {
            sqlite().close_v2(db_);
            db_ = nullptr;
        }
        return DatabaseError(
            fmt::format("Cannot open the database file {}: {}", path_.string(), reason), code);
    };

    if (options.read_only) {
        // A file in write-ahead mode needs its shared-memory side file even to be
        // read. Without one nobody has the file open to write: it is read as it
        // stands, which makes no side files a writer could not use later. With
        // one, a writer may be at work: read through it, as it stands if that fails.
        std::error_code ec;
        // A failed existence check counts as no shared-memory file, so only the immutable open is
        // tried.
        const bool shared = std::filesystem::exists(path.string() + "-shm", ec);
        std::vector<std::string_view> queries{"mode=ro&immutable=1"};
        if (shared) queries.insert(queries.begin(), "mode=ro");
        // Only the last query's failure throws; an earlier failure closes its handle, since
        // open_v2 can allocate one even on error, and the next query is tried.
        for (std::string_view query : queries) {
            int rc = sqlite().open_v2(file_uri(path, query).c_str(), &db_,
                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                      nullptr);
            if (rc == SQLITE_OK) {
                sqlite().extended_result_codes(db_, 1);
                sqlite().busy_timeout(db_, static_cast<int>(options.busy_timeout.count()));
                // SQLite opens lazily; this query makes it read the header and schema, so a bad
                // file fails inside the loop.
                rc = sqlite().exec(db_, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                                   nullptr);
                if (rc == SQLITE_OK) return;
            }
            if (query == queries.back()) throw opening_error(rc);
            sqlite().close_v2(db_);
            db_ = nullptr;
        }
    }

    // Reached only without read_only, since the loop above either returns or throws; a missing
    // file is created.
    int rc =
        sqlite().open_v2(path.string().c_str(), &db_,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) throw opening_error(rc);
    sqlite().extended_result_codes(db_, 1);
    sqlite().busy_timeout(db_, static_cast<int>(options.busy_timeout.count()));

    // The first statement reads the file header, so a damaged file or one that
    // cannot be read fails here, before anything is written to it.
    const char* first = options.wal_and_foreign_keys ? "PRAGMA journal_mode=WAL;"
                                                     : "SELECT count(*) FROM sqlite_master;";
    rc = sqlite().exec(db_, first, nullptr, nullptr, nullptr);
    // Switching a new file to WAL while another process creates or opens it can
    // fail at once with SQLITE_BUSY: SQLite skips the busy handler where waiting
    // could deadlock. Try again in short steps for as long as the busy timeout.
    for (auto waited = std::chrono::milliseconds(0);
         (rc & 0xff) == SQLITE_BUSY && waited < options.busy_timeout; waited += OPEN_RETRY_STEP) {
        sqlite().sleep(static_cast<int>(OPEN_RETRY_STEP.count()));
        rc = sqlite().exec(db_, first, nullptr, nullptr, nullptr);
    }
    // Once the retries run out, a still-busy result surfaces as the opening error.
    if (rc != SQLITE_OK) throw opening_error(rc);
    // Reads through a memory map instead of a copy per page: scans of a large
    // watchlist run about twice as fast. Writes still go through the journal.
    sqlite().exec(db_, "PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
    if (options.wal_and_foreign_keys) {
        // SQLite enables foreign keys per connection, so every opening must set this.
        rc = sqlite().exec(db_, "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw opening_error(rc);
    }
}

Connection::~Connection() {
    if (db_) sqlite().close_v2(db_);
}

void Connection::exec(std::string_view sql) {
    // Copied because sqlite exec needs NUL-terminated text; it runs every semicolon-separated
    // statement in turn and stops at the first failure.
    std::string text(sql);
    int rc = sqlite().exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw_database_error(db_, rc);
}

void Connection::define_predicate(const char* name,
                                  bool (*test)(std::string_view, std::string_view)) {
    // The lambda captures nothing, so it converts to the C function pointer SQLite needs; the
    // predicate travels as user data and is cast back on each call.
    auto call = [](sqlite3_context* context, int, sqlite3_value** args) {
        auto* predicate = reinterpret_cast<bool (*)(std::string_view, std::string_view)>(
            sqlite().user_data(context));
        // A NULL argument gives an empty view, so the predicate sees NULL and "" alike.
        auto text = [](sqlite3_value* v) {
            const auto* p = sqlite().value_text(v);
            return p ? std::string_view(reinterpret_cast<const char*>(p),
                                        static_cast<size_t>(sqlite().value_bytes(v)))
                     : std::string_view();
        };
        sqlite().result_int(context, predicate(text(args[0]), text(args[1])) ? 1 : 0);
    };
    // Registered for exactly two arguments and as deterministic, so calls with another argument
    // count fail to prepare and SQLite may use it in index expressions.
    int rc =
        sqlite().create_function_v2(db_, name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    reinterpret_cast<void*>(test), call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw_database_error(db_, rc);
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // Passing the byte length lets SQLite read a view without a terminating NUL; only the first
    // statement in `sql` is prepared and the rest is ignored.
    int rc = sqlite().prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt) sqlite().finalize(stmt);
        throw_database_error(db_, rc);
    }
    return Statement(db_, stmt);
}

void Connection::run(std::string_view sql, const std::vector<Value>& params) {
    prepare(sql).bind_all(params).run();
}

std::vector<Record> Connection::query(std::string_view sql, const std::vector<Value>& params) {
    auto stmt = prepare(sql);
    stmt.bind_all(params);
    // Column names are read once before stepping and copied into each Record; with no rows the
    // result is simply empty.
    int n = stmt.column_count();
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) names.push_back(stmt.column_name(i));
    std::vector<Record> rows;
    while (stmt.step()) {
        Record& r = rows.emplace_back();
        r.fields.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            r.fields.emplace_back(names[static_cast<size_t>(i)], stmt.column(i));
    }
    return rows;
}

// Rows changed by the most recent INSERT, UPDATE or DELETE on this connection.
int Connection::changes() const { return sqlite().changes(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite().last_insert_rowid(db_); }

std::filesystem::path store_path(const std::optional<std::filesystem::path>& db_path) {
    // Creates the parent folders of a given path, or the configured folders for the default one,
    // so SQLite can create the file; a bare file name stays relative to the working directory.
    if (db_path) {
        if (db_path->has_parent_path()) std::filesystem::create_directories(db_path->parent_path());
        return *db_path;
    }
    config::ensure_dirs();
    return config::paths().DB_PATH;
}

ConnectionOptions store_connection_options() {
    ConnectionOptions options;
    // DB_TIMEOUT is scaled by 1000 into milliseconds and truncated, so 5.0 gives 5000 ms and
    // 0.0005 gives 0.
    options.busy_timeout =
        std::chrono::milliseconds(static_cast<std::int64_t>(config::DB_TIMEOUT * 1000));
    return options;
}

}  // namespace domain_quorvel::portfolio
