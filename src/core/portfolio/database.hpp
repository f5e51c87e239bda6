#pragma once
// A small RAII layer over the SQLite C API: one connection, prepared
// statements with bound parameters, and rows as ordered column → value maps.
// Every value from outside reaches SQL through a bound parameter.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace domain_quorvel::portfolio {

// A database error with SQLite's own message text and its extended result code.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int code)
        : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    // The primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...).
    int primary_code() const { return code_ & 0xff; }

private:
    int code_;
};

// A value that is already stored in a unique column (SQLite's unique or
// primary-key constraint failure); the watchlist words it for the user.
class DuplicateDomainError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The store cannot be changed: its folder or file is read-only to this user (a
// folder without write permission, a read-only mount), or SQLite refused a write
// for that reason. The message says which, in the user's words.
class ReadOnlyStoreError : public DatabaseError {
public:
    static constexpr int READ_ONLY = 8;  // SQLite's SQLITE_READONLY
    explicit ReadOnlyStoreError(const std::string& message, int code = READ_ONLY)
        : DatabaseError(message, code) {}
};

// One stored value: NULL, integer, real or text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// One row: every column with its value, in the column order of the query.
class Record {
public:
    std::vector<std::pair<std::string, Value>> fields;

    // The value of a column, or nullptr when the row has no such column.
    const Value* find(std::string_view column) const;
    bool contains(std::string_view column) const { return find(column) != nullptr; }
    // Conversions in SQLite's manner: NULL gives "" / 0 / 0.0; numbers as text
    // give their decimal form; text as a number gives its leading number or 0.
    std::string text(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    double real(std::string_view column) const;

    bool operator==(const Record&) const = default;
};

// The shortest decimal text that reads back as the same double, always with a
// digit after the point unless written with an exponent: 0.0, 1250.0, 0.1,
// 1e+16, 1.5e-05, nan, inf.
std::string repr_real(double value);

// `value` rounded to `places` decimals, deciding on the exact double and
// sending exact ties to the even digit.
double round_places(double value, int places);

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds to the 1-based parameter `index`.
    Statement& bind(int index, const Value& value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Statement& bind(int index, std::int64_t number);
    Statement& bind(int index, int number) { return bind(index, std::int64_t{number}); }
    Statement& bind(int index, double number);
    // Binds every value in order, starting at parameter 1.
    Statement& bind_all(const std::vector<Value>& values);

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows (or ignores them).
    void run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    int column_count() const;
    std::string column_name(int index) const;
    Value column(int index) const;
    std::int64_t column_int(int index) const;
    double column_double(int index) const;
    std::string column_text(int index) const;
    bool column_is_null(int index) const;
    // The current row as a record.
    Record record() const;

private:
    [[noreturn]] void fail(int rc) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

struct ConnectionOptions {
    std::chrono::milliseconds busy_timeout{10000};
    // Write-ahead journal and foreign keys, set right after opening.
    bool wal_and_foreign_keys = false;
    // Open an existing file for reading only: nothing is created, set or written,
    // and SQLite refuses every write. In a folder where the journal's side files
    // cannot be made, the file is read as it stands (SQLite's "immutable").
    bool read_only = false;
};

// True when this process may change the store file at `path`: its folder is
// writable and the file, when it exists, too (access(2): a read-only mount binds
// every user, permission bits every user but root).
bool store_writable(const std::filesystem::path& path);

// The database file of a store: the given path (its directory created), or the
// configured DB_PATH after ensure_dirs().
std::filesystem::path store_path(const std::optional<std::filesystem::path>& db_path);

// The settings every store connection uses: busy timeout DB_TIMEOUT.
ConnectionOptions store_connection_options();

// The portfolio value history, written by the watchlist and read by the analytics;
// whichever opens the store first creates it.
inline constexpr std::string_view PORTFOLIO_SNAPSHOTS_TABLE = R"sql(
CREATE TABLE IF NOT EXISTS portfolio_snapshots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    total_value REAL NOT NULL,
    domain_count INTEGER NOT NULL,
    snapshot_at TEXT NOT NULL
);
)sql";

class Connection {
public:
    // Opens (creating when missing) the file. A file that is no database or
    // cannot be opened throws DatabaseError naming the path; the file is left as it was.
    Connection(const std::filesystem::path& path, const ConnectionOptions& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one or more statements without parameters (schema scripts).
    void exec(std::string_view sql);
    // Makes `name(a, b)` a deterministic SQL function of two texts (NULL counts
    // as empty) that gives 1 when `test` holds, else 0.
    void define_predicate(const char* name, bool (*test)(std::string_view, std::string_view));
    Statement prepare(std::string_view sql);
    // Prepares, binds and runs a statement that returns no rows.
    void run(std::string_view sql, const std::vector<Value>& params = {});
    // Prepares, binds and collects every row.
    std::vector<Record> query(std::string_view sql, const std::vector<Value>& params = {});

    int changes() const;
    std::int64_t last_insert_rowid() const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

// A read transaction: the statements inside it see one snapshot of the file.
// Rolled back when left without commit().
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& conn) : conn_(conn) { conn_.exec("BEGIN"); }
    ~ReadTransaction() {
        if (open_) {
            try {
                conn_.exec("ROLLBACK");
            } catch (...) {
            }
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    void commit() {
        conn_.exec("COMMIT");
        open_ = false;
    }

private:
    Connection& conn_;
    bool open_ = true;
};

// The connection of a service over the store file: opened on first use, which also
// runs the service's schema script, and closed by close() until the next use.
class StoreConnection {
public:
    StoreConnection(const std::optional<std::filesystem::path>& db_path, std::string_view schema)
        : path_(store_path(db_path)), schema_(schema) {}

    Connection& get() {
        if (!conn_) {
            auto conn = std::make_unique<Connection>(path_, store_connection_options());
            conn->exec(schema_);
            conn_ = std::move(conn);
        }
        return *conn_;
    }
    void close() { conn_.reset(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::string_view schema_;  // a string literal of the service
    std::unique_ptr<Connection> conn_;
};

// Raises the error of the last failed call on `db` (DuplicateDomainError for a
// violated unique or primary-key constraint).
[[noreturn]] void throw_database_error(sqlite3* db, int rc);

}  // namespace domain_quorvel::portfolio
