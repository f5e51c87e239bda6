/*
 * Keeps the watchlist: the domains table, its check history and tag colours, the portfolio
 * snapshot table, and CSV and JSON export of rows. WatchlistManager resolves the store path, and
 * open() then picks one of three connections. A writable file gets the schema and the column
 * migrations. An existing file this user cannot write is read as it stands, with its missing
 * columns noted. A reader with no file, or with no domains table in it, gets an empty in-memory
 * store. Queries build their SQL only from fixed column and sort lists through select_list,
 * allowed_sort and list_filter, bind every user value, and match a name in both its Unicode and
 * its "xn--" form. After close(), connection() opens the store again.
 */
#include "core/portfolio/watchlist.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <set>

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/domain_name.hpp"
#include "core/domain_text.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/export_text.hpp"
#include "core/foundation/file_output.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/strings.hpp"
#include "core/foundation/unicode.hpp"

namespace domain_quorvel::portfolio {
namespace {

constexpr auto logger = &log::named<"domain_quorvel.watchlist">;

// IF NOT EXISTS lets this run on every writable open. The UNIQUE name column is what the insert
// path turns into DuplicateDomainError.
constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS domains (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    domain TEXT NOT NULL UNIQUE,
    tld TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'watching',
    priority INTEGER NOT NULL DEFAULT 3,
    tags TEXT DEFAULT '',
    notes TEXT DEFAULT '',
    estimated_value REAL DEFAULT 0.0,
    purchase_price REAL DEFAULT 0.0,
    sale_price REAL DEFAULT 0.0,
    added_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    whois_data TEXT DEFAULT '',
    availability TEXT DEFAULT '',
    domain_age TEXT DEFAULT '',
    expiry_date TEXT DEFAULT ''
);
CREATE INDEX IF NOT EXISTS idx_domains_status ON domains(status);
CREATE INDEX IF NOT EXISTS idx_domains_priority ON domains(priority);
CREATE INDEX IF NOT EXISTS idx_domains_tld ON domains(tld);
CREATE INDEX IF NOT EXISTS idx_domains_added ON domains(added_at);
CREATE TABLE IF NOT EXISTS check_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    domain TEXT NOT NULL,
    status TEXT NOT NULL,
    source TEXT NOT NULL,
    check_time REAL DEFAULT 0.0,
    checked_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_checks_domain ON check_history(domain);
CREATE INDEX IF NOT EXISTS idx_checks_date ON check_history(checked_at);
)sql";

// Run after the migrations, so an older file gets these tables as well.
constexpr std::string_view LATER_TABLES = R"sql(
CREATE TABLE IF NOT EXISTS tag_colors (
    tag_name TEXT PRIMARY KEY,
    color TEXT NOT NULL DEFAULT '#0ea5e9'
);
)sql";

// Columns added to files made before they existed, in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> MIGRATIONS = {{
    {"availability", "TEXT DEFAULT ''"},
    {"domain_age", "TEXT DEFAULT ''"},
    {"expiry_date", "TEXT DEFAULT ''"},
    {"seo_da", "REAL DEFAULT 0.0"},
    {"seo_backlinks", "INTEGER DEFAULT 0"},
    {"seo_updated_at", "TEXT DEFAULT ''"},
}};

// An export writes at most this many rows.
constexpr std::int64_t EXPORT_LIMIT = 10000;

std::string statuses_text() { return fmt::format("{}", fmt::join(VALID_STATUSES, ", ")); }

// The allowed name equal to `name`, or `fallback`. Only texts from the fixed
// lists ever reach the SQL text.
std::string_view allowed_sort(std::string_view name, std::string_view fallback) {
    // The comparison is exact and case-sensitive: "Priority" does not match "priority" and gets
    // the fallback.
    for (auto f : VALID_SORT_FIELDS) {
        if (f == name) return f;
    }
    return fallback;
}

// Column 1 of table_info is the column name. A file without a domains table gives no rows, so an
// empty set, which open() reads as "no watchlist here".
std::set<std::string> column_names(Connection& conn) {
    std::set<std::string> names;
    auto stmt = conn.prepare("PRAGMA table_info(domains)");
    while (stmt.step()) names.insert(stmt.column_text(1));
    return names;
}

std::string like_pattern(std::string_view text) { return fmt::format("%{}%", text); }

// ---- Export formats -------------------------------------------------------------

// Quoted only when it holds a comma, a double quote or a line break.
void append_csv_field(std::string& out, const Value& v) {
    // Integers are written as they are, reals through repr_real (1250 gives "1250.0"), and NULL as
    // an empty cell.
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        out += std::to_string(*i);
        return;
    }
    if (auto* d = std::get_if<double>(&v)) {
        out += repr_real(*d);
        return;
    }
    auto* s = std::get_if<std::string>(&v);
    if (!s) return;  // NULL
    export_text::append_csv_cell(out, *s);
}

void append_json_value(std::string& out, const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) {
        export_text::append_json_string(out, *s);
    } else if (auto* i = std::get_if<std::int64_t>(&v)) {
        out += std::to_string(*i);
    } else if (auto* d = std::get_if<double>(&v)) {
        // Non-finite reals become the bare tokens NaN, Infinity or -Infinity.
        if (std::isnan(*d))
            out += "NaN";
        else if (std::isinf(*d))
            out += *d > 0 ? "Infinity" : "-Infinity";
        else
            out += repr_real(*d);
    } else {
        out += "null";
    }
}

// The WHERE clause (with its leading blank, or empty) and its parameters for the filters.
std::string list_filter(const ListOptions& o, std::vector<Value>& params) {
    std::vector<std::string> conditions;
    // An empty status or tag adds no condition. Status "watching" and tag "seo" give " WHERE
    // status = ? AND has_tag(tags, ?)" with the parameters in that order.
    if (o.status && !o.status->empty()) {
        conditions.emplace_back("status = ?");
        params.emplace_back(*o.status);
    }
    if (o.tag && !o.tag->empty()) {
        conditions.emplace_back("has_tag(tags, ?)");
        params.emplace_back(*o.tag);
    }
    if (o.priority) {
        conditions.emplace_back("priority = ?");
        params.emplace_back(*o.priority);
    }
    if (conditions.empty()) return {};
    return fmt::format(" WHERE {}", fmt::join(conditions, " AND "));
}

// What a user reads when the store cannot be changed.
std::string read_only_message(const std::filesystem::path& db_path) {
    // A bare file name has no parent, so the current folder is the one checked.
    std::filesystem::path folder = db_path.has_parent_path() ? db_path.parent_path() : ".";
    std::error_code ec;
    // Climbs to the nearest folder that exists, stopping at the root, whose parent is itself.
    while (!std::filesystem::exists(folder, ec) && folder.has_parent_path() &&
           folder.parent_path() != folder) {
        folder = folder.parent_path();  // the folder that could not be made in
    }
    // Blames the folder when it cannot be written, otherwise the file itself.
    if (!platform::is_writable_directory(folder)) {
        return fmt::format("The data folder {} is read-only: the watchlist cannot be changed.",
                           platform::path_text(folder));
    }
    return fmt::format("The watchlist file {} is read-only: it cannot be changed.",
                       platform::path_text(db_path));
}

}  // namespace

// Splits `tags` on commas, trims each piece and compares it to the trimmed tag ignoring ASCII
// case: "SEO, Brand" holds "brand". A blank tag never matches.
bool has_tag(std::string_view tags, std::string_view tag) {
    tag = strings::strip(tag);
    if (tag.empty()) return false;
    while (true) {
        const size_t comma = tags.find(',');
        const std::string_view piece = strings::strip(tags.substr(0, comma));
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (std::equal(piece.begin(), piece.end(), tag.begin(), tag.end(),
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return true;
        }
        if (comma == std::string_view::npos) return false;
        tags.remove_prefix(comma + 1);
    }
}

bool is_valid_status(std::string_view status) {
    return std::find(VALID_STATUSES.begin(), VALID_STATUSES.end(), status) != VALID_STATUSES.end();
}

// The header comes from the first row's column names, and each row then writes its own fields, so
// all rows are expected to carry the same columns. Lines end in CRLF; no rows give "" with no
// header.
std::string to_csv(const std::vector<Record>& rows) {
    std::string out;
    if (rows.empty()) return out;
    out.reserve(rows.size() * 256);
    bool first = true;
    for (const auto& [name, value] : rows.front().fields) {
        if (!first) out += ',';
        append_csv_field(out, Value{name});
        first = false;
    }
    out += "\r\n";
    for (const auto& row : rows) {
        first = true;
        for (const auto& [name, value] : row.fields) {
            if (!first) out += ',';
            append_csv_field(out, value);
            first = false;
        }
        out += "\r\n";
    }
    return out;
}

// One object per row with keys in column order, indented by two and four spaces; no rows give
// "[]".
std::string to_json(const std::vector<Record>& rows) {
    if (rows.empty()) return "[]";
    std::string out = "[\n";
    out.reserve(rows.size() * 640);
    for (size_t r = 0; r < rows.size(); ++r) {
        out += "  {\n";
        const auto& fields = rows[r].fields;
        for (size_t i = 0; i < fields.size(); ++i) {
            out += "    ";
            export_text::append_json_string(out, fields[i].first);
            out += ": ";
            append_json_value(out, fields[i].second);
            out += i + 1 < fields.size() ? ",\n" : "\n";
        }
        out += r + 1 < rows.size() ? "  },\n" : "  }\n";
    }
    out += "]";
    return out;
}

std::filesystem::path default_export_path(bool json, std::chrono::system_clock::time_point now) {
    return config::paths().EXPORT_DIR / fmt::format("watchlist_{}.{}",
                                                    export_text::file_timestamp(now),
                                                    json ? "json" : "csv");
}

// ---- WatchlistManager ---------------------------------------------------------------

WatchlistManager::WatchlistManager(std::optional<std::filesystem::path> db_path,
                                   StoreContext context)
    : context_(std::move(context)) {
    // An empty clock falls back to the system clock.
    if (!context_.clock) context_.clock = system_clock();
    try {
        // store_path creates the folder. If that fails because the place is read-only or access is
        // denied, the plain path is kept and open() decides whether the caller may go on. Any
        // other failure is thrown again.
        db_path_ = store_path(db_path);
    } catch (const std::filesystem::filesystem_error& e) {
        // The folder cannot be made: open() tells a reader and a writer apart.
        const std::errc why = static_cast<std::errc>(e.code().value());
        if (e.code().category() != std::generic_category() ||
            (why != std::errc::read_only_file_system && why != std::errc::permission_denied)) {
            throw;
        }
        db_path_ = db_path ? *db_path : config::paths().DB_PATH;
    }
    // Opens at once, so a writer on a read-only store gets ReadOnlyStoreError from the
    // constructor.
    open();
}

WatchlistManager::~WatchlistManager() = default;

void WatchlistManager::open() {
    ConnectionOptions options = store_connection_options();
    // Cleared on every open, since a later open may find the file migrated.
    missing_columns_.clear();
    if (!store_writable(db_path_)) {
        if (context_.access == StoreAccess::ReadWrite) {
            throw ReadOnlyStoreError(read_only_message(db_path_));
        }
        std::error_code ec;
        // A reader of a store that does not exist gets an empty in-memory store, so its reads
        // return nothing and no file is created.
        if (!std::filesystem::exists(db_path_, ec)) return open_empty();
        // The schema and the migrations are not run here; the file is read as it stands.
        options.read_only = true;
        conn_ = std::make_unique<Connection>(db_path_, options);
        conn_->define_predicate("has_tag", has_tag);
        const auto present = column_names(*conn_);
        if (present.empty()) return open_empty();  // a database without the watchlist
        // Notes the migrated columns this file lacks, so that select_list fills them in with their
        // defaults.
        for (const auto& [name, definition] : MIGRATIONS) {
            if (!present.count(std::string(name))) missing_columns_.push_back(name);
        }
        return;
    }
    options.wal_and_foreign_keys = true;
    conn_ = std::make_unique<Connection>(db_path_, options);
    // If the predicate or the schema fails, the connection is dropped, so the next connection()
    // call goes through open() again from the start.
    try {
        conn_->define_predicate("has_tag", has_tag);
        init_schema();
    } catch (...) {
        conn_.reset();
        throw;
    }
}

void WatchlistManager::open_empty() {
    conn_ = std::make_unique<Connection>(":memory:", store_connection_options());
    conn_->define_predicate("has_tag", has_tag);
    // The in-memory store gets the same tables, so every query works unchanged against it.
    init_schema();
    conn_->exec("PRAGMA query_only=1;");  // a reader's stand-in: writes fail as read-only
}

// Builds the column list in DOMAIN_COLUMNS order, keeping only the columns in `only` when it is
// not empty. A missing migrated column becomes its default value under its own name: "REAL DEFAULT
// 0.0" gives "0.0 AS seo_da". The 8 skips the length of "DEFAULT ".
std::string WatchlistManager::select_list(const std::vector<std::string_view>& only) {
    std::string list;
    for (std::string_view c : DOMAIN_COLUMNS) {
        if (!only.empty() && std::find(only.begin(), only.end(), c) == only.end()) continue;
        if (!list.empty()) list += ", ";
        if (std::find(missing_columns_.begin(), missing_columns_.end(), c) ==
            missing_columns_.end()) {
            list += c;
            continue;
        }
        for (const auto& [name, definition] : MIGRATIONS) {
            if (name != c) continue;
            const std::string_view value = definition.substr(definition.find("DEFAULT ") + 8);
            list += fmt::format("{} AS {}", value, c);
        }
    }
    // When `only` matches no known column, the list from the call without a column choice is used
    // instead.
    return list.empty() ? select_list() : list;
}

void WatchlistManager::init_schema() {
    Connection& conn = *conn_;
    // SCHEMA does not contain the seo_* columns, so a new file always gets them through the ALTER
    // statements below.
    conn.exec(SCHEMA);
    auto present = column_names(conn);
    for (const auto& [name, definition] : MIGRATIONS) {
        if (present.count(std::string(name))) continue;
        try {
            // Name and definition come only from the fixed MIGRATIONS array.
            conn.exec(fmt::format("ALTER TABLE domains ADD COLUMN {} {}", name, definition));
        } catch (const DatabaseError& e) {
            // Another process may have added the column meanwhile; anything
            // else would leave the table unusable, so it is reported.
            if (!column_names(conn).count(std::string(name))) throw;
            logger().debug("Column {} was added by another connection", name);
        }
    }
    conn.exec(LATER_TABLES);
    conn.exec(PORTFOLIO_SNAPSHOTS_TABLE);
}

Connection& WatchlistManager::connection() {
    // Opens again after close() or after an earlier open() that failed.
    if (!conn_) open();
    return *conn_;
}

void WatchlistManager::close() { conn_.reset(); }

std::string WatchlistManager::_now_iso() const { return iso_utc(context_.clock()); }

namespace {

// A name is stored in its Unicode form; rows that an earlier version stored
// in the "xn--" form are still found, changed and removed by either form.
std::string stored_form(const std::string& domain) { return domain_name::unicode_form(domain); }

// Both forms of the name, for "WHERE domain IN (?, ?)".
std::vector<Value> both_forms(const std::string& domain) {
    // Unicode form first, then ASCII. For a name that is ASCII in both forms, the two parameters
    // are equal.
    return {domain_name::unicode_form(domain), domain_name::ascii_form(domain)};
}

}  // namespace

std::int64_t WatchlistManager::add_domain(const std::string& typed, const AddOptions& o) {
    const std::string domain = stored_form(typed);
    // Status and priority are checked before the store is touched.
    if (!is_valid_status(o.status)) {
        throw std::invalid_argument(
            fmt::format("Invalid status '{}'. Use: {}", o.status, statuses_text()));
    }
    if (o.priority < 1 || o.priority > 5) {
        throw std::invalid_argument("Priority must be between 1 and 5.");
    }
    Connection& conn = connection();
    std::string now = _now_iso();
    // Checked by hand because the UNIQUE constraint sees only the stored Unicode form: an older
    // row kept as "xn--..." would not conflict with it.
    auto already =
        conn.query("SELECT domain FROM domains WHERE domain IN (?, ?) LIMIT 1", both_forms(domain));
    if (!already.empty()) {
        throw DuplicateDomainError(fmt::format("{} is already in the watchlist", domain),
                                   SQLITE_CONSTRAINT_UNIQUE);
    }
    // Another writer may insert the same name between the check and the insert; that constraint
    // failure gets the same message and keeps its extended code.
    try {
        conn.run(
            "INSERT INTO domains (domain, tld, status, priority, tags, notes, estimated_value, "
            "added_at, updated_at, availability, domain_age, expiry_date) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {domain, domain_text::extract_tld(domain), o.status, o.priority, o.tags, o.notes,
             o.estimated_value, now, now, o.availability, o.domain_age, o.expiry_date});
    } catch (const DuplicateDomainError& e) {
        // The name is the table's only unique value besides the generated id.
        logger().debug("Insert of {} refused: {}", domain, e.what());
        throw DuplicateDomainError(fmt::format("{} is already in the watchlist", domain),
                                   e.code());
    }
    return conn.last_insert_rowid();
}

std::optional<Record> WatchlistManager::get_domain(const std::string& domain) {
    // If both forms are stored as separate rows, ORDER BY id returns the older one.
    auto rows = connection().query(
        fmt::format("SELECT {} FROM domains WHERE domain IN (?, ?) ORDER BY id LIMIT 1",
                    select_list()),
        both_forms(domain));
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<Record> WatchlistManager::list_domains(const ListOptions& o) {
    // An unknown sort field falls back to added_at.
    std::string_view sort = allowed_sort(o.sort_by, "added_at");
    std::vector<Value> params;
    std::string filter = list_filter(o, params);
    Connection& conn = connection();
    const std::string columns = select_list(o.columns);
    std::string_view direction = o.descending ? "DESC" : "ASC";
    // The id tie-breaker gives rows with equal sort values a fixed order in the same direction.
    std::string sql = fmt::format("SELECT {} FROM domains{} ORDER BY {} {}, id {} LIMIT ?", columns,
                                  filter, sort, direction, direction);
    // SQLite reads a negative LIMIT as no limit, so a limit of 0 or below returns every row.
    params.emplace_back(o.limit > 0 ? o.limit : std::int64_t{-1});  // -1: no limit
    return conn.query(sql, params);
}

// Uses the same filters as list_domains but ignores sort and limit.
std::int64_t WatchlistManager::count_domains(const ListOptions& o) {
    std::vector<Value> params;
    std::string filter = list_filter(o, params);
    auto stmt = connection().prepare(fmt::format("SELECT count(*) FROM domains{}", filter));
    stmt.bind_all(params);
    return stmt.step() ? stmt.column_int(0) : 0;
}

// Keeps pointers into `fields`, which are valid only during this call. Updating notes to "a" and
// then to "b" writes notes = "b" once, at the place of the first. Unknown names are dropped, and
// when none is left the method returns false without writing anything.
bool WatchlistManager::update_domain(const std::string& domain, const FieldUpdates& fields) {
    // The last value given for a field counts; names come from the fixed list only.
    std::vector<std::pair<std::string_view, const Value*>> kept;
    for (const auto& [name, value] : fields) {
        // The column name written into the SQL is the UPDATABLE_FIELDS entry, never the caller's
        // text.
        auto it = std::find(UPDATABLE_FIELDS.begin(), UPDATABLE_FIELDS.end(), name);
        if (it == UPDATABLE_FIELDS.end()) continue;
        auto same = std::find_if(kept.begin(), kept.end(), [&](auto& k) { return k.first == *it; });
        if (same != kept.end())
            same->second = &value;
        else
            kept.emplace_back(*it, &value);
    }
    if (kept.empty()) return false;
    for (const auto& [name, value] : kept) {
        if (name != "status") continue;
        auto* s = std::get_if<std::string>(value);
        // A status value that is not text, or not a valid status, throws before anything is
        // written.
        if (!s || !is_valid_status(*s)) {
            throw std::invalid_argument(fmt::format("Invalid status. Use: {}", statuses_text()));
        }
    }
    std::vector<std::string> sets;
    std::vector<Value> params;
    for (const auto& [name, value] : kept) {
        sets.push_back(fmt::format("{} = ?", name));
        params.push_back(*value);
    }
    sets.emplace_back("updated_at = ?");
    params.emplace_back(_now_iso());
    // The parameters run: the values in `kept` order, then updated_at, then the Unicode and the
    // ASCII form for the WHERE clause.
    for (auto& form : both_forms(domain)) params.push_back(std::move(form));
    Connection& conn = connection();
    conn.run(fmt::format("UPDATE domains SET {} WHERE domain IN (?, ?)", fmt::join(sets, ", ")),
             params);
    // True when any row matched; with both forms stored as separate rows, both are changed.
    return conn.changes() > 0;
}

bool WatchlistManager::remove_domain(const std::string& domain) {
    Connection& conn = connection();
    conn.run("DELETE FROM domains WHERE domain IN (?, ?)", both_forms(domain));
    return conn.changes() > 0;
}

// Inserts only the columns of DOMAIN_COLUMNS that the record carries. A name that is already
// stored fails on the UNIQUE constraint.
void WatchlistManager::restore_domain(const Record& row) {
    std::vector<std::string_view> names;
    std::vector<Value> params;
    for (std::string_view column : DOMAIN_COLUMNS) {
        if (const Value* value = row.find(column)) {
            names.push_back(column);
            params.push_back(*value);
        }
    }
    if (names.empty()) throw std::invalid_argument("Nothing to restore");
    connection().run(fmt::format("INSERT INTO domains ({}) VALUES ({})", fmt::join(names, ", "),
                                 fmt::join(std::vector<std::string_view>(names.size(), "?"), ", ")),
                     params);
}

std::vector<Record> WatchlistManager::search_domains(const std::string& query) {
    // "+priority" keeps the planner from walking the priority index row by row:
    // one pass over the table and a bounded sort is several times faster.
    std::string p = like_pattern(query);
    Connection& conn = connection();
    // At most 50 rows; the text is matched against the name, the tags and the notes.
    return conn.query(
        fmt::format("SELECT {} FROM domains WHERE domain LIKE ? OR tags LIKE ? OR notes LIKE ? "
                    "ORDER BY +priority ASC, added_at ASC, id ASC LIMIT 50",
                    select_list()),
        {p, p, p});
}

// Filters are ANDed, the tags inside their own group ORed, and both ranges are inclusive. A status
// of "All" means no status filter, and an unknown sort falls back to priority. At most 200 rows.
std::vector<Record> WatchlistManager::advanced_search(const AdvancedSearch& s) {
    std::string_view sort = allowed_sort(s.sort_by, "priority");
    std::vector<std::string> conditions;
    std::vector<Value> params;
    if (!s.query.empty()) {
        std::string p = like_pattern(s.query);
        conditions.emplace_back("(domain LIKE ? OR tags LIKE ? OR notes LIKE ?)");
        params.insert(params.end(), {p, p, p});
    }
    if (s.tags && !s.tags->empty()) {
        std::vector<std::string> any;
        for (const auto& tag : *s.tags) {
            any.emplace_back("has_tag(tags, ?)");
            params.emplace_back(tag);
        }
        conditions.push_back(fmt::format("({})", fmt::join(any, " OR ")));
    }
    if (s.status && !s.status->empty() && *s.status != "All") {
        conditions.emplace_back("status = ?");
        params.emplace_back(*s.status);
    }
    if (s.priority_range) {
        conditions.emplace_back("priority BETWEEN ? AND ?");
        params.emplace_back(s.priority_range->first);
        params.emplace_back(s.priority_range->second);
    }
    if (s.value_range) {
        conditions.emplace_back("estimated_value BETWEEN ? AND ?");
        params.emplace_back(s.value_range->first);
        params.emplace_back(s.value_range->second);
    }
    Connection& conn = connection();
    std::string sql = fmt::format("SELECT {} FROM domains", select_list());
    if (!conditions.empty()) sql += fmt::format(" WHERE {}", fmt::join(conditions, " AND "));
    sql += fmt::format(" ORDER BY {} ASC, id ASC LIMIT 200", sort);
    return conn.query(sql, params);
}

std::vector<std::string> WatchlistManager::get_all_tags() {
    std::set<std::string> tags;
    // Splits each tag text on commas, trims the pieces and drops empty ones, so "a," gives only
    // "a". The set removes duplicates and sorts by bytes; unlike has_tag it keeps case, so "SEO"
    // and "seo" both appear.
    auto stmt = connection().prepare("SELECT tags FROM domains WHERE tags != ''");
    while (stmt.step()) {
        std::string text = stmt.column_text(0);
        size_t start = 0;
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            std::string tag(strings::strip(std::string_view(text).substr(start, comma - start)));
            if (!tag.empty()) tags.insert(std::move(tag));
            start = comma + 1;
        }
    }
    return {tags.begin(), tags.end()};
}

void WatchlistManager::set_tag_color(const std::string& tag_name, const std::string& color) {
    // The tag name is the key, so a second colour for the same tag replaces the first.
    connection().run("INSERT OR REPLACE INTO tag_colors (tag_name, color) VALUES (?, ?)",
                     {tag_name, color});
}

std::map<std::string, std::string> WatchlistManager::get_tag_colors() {
    std::map<std::string, std::string> colors;
    auto stmt = connection().prepare("SELECT tag_name, color FROM tag_colors");
    while (stmt.step()) colors[stmt.column_text(0)] = stmt.column_text(1);
    return colors;
}

// Adds each name through add_domain. A duplicate is counted as skipped; any other error is logged,
// counted as skipped and the loop goes on. Added plus skipped always equals the number of names.
std::pair<int, int> WatchlistManager::add_bulk(const std::vector<std::string>& domains,
                                               const std::string& status, std::int64_t priority) {
    int added = 0, skipped = 0;
    AddOptions options;
    options.status = status;
    options.priority = priority;
    for (const auto& domain : domains) {
        try {
            add_domain(domain, options);
            ++added;
        } catch (const DuplicateDomainError&) {
            ++skipped;
        } catch (const std::exception& e) {
            logger().warning("Failed to add {}: {}", domain, e.what());
            ++skipped;
        }
    }
    return {added, skipped};
}

void WatchlistManager::log_check(const std::string& domain, const std::string& status,
                                 const std::string& source, double check_time) {
    // Appends one history row stamped with the context clock's time.
    connection().run(
        "INSERT INTO check_history (domain, status, source, check_time, checked_at) "
        "VALUES (?, ?, ?, ?, ?)",
        {domain, status, source, check_time, _now_iso()});
}

std::vector<Record> WatchlistManager::export_rows(const std::optional<std::string>& status) {
    ListOptions options;
    options.status = status;
    options.limit = EXPORT_LIMIT;
    return list_domains(options);
}

int WatchlistManager::export_csv(const std::filesystem::path& filepath,
                                 const std::optional<std::string>& status) {
    auto rows = export_rows(status);
    // With no rows, no file is written and 0 is returned.
    if (rows.empty()) return 0;
    file_output::write_file(filepath, to_csv(rows));
    return static_cast<int>(rows.size());
}

int WatchlistManager::export_json(const std::filesystem::path& filepath,
                                  const std::optional<std::string>& status) {
    auto rows = export_rows(status);
    if (rows.empty()) return 0;
    file_output::write_file(filepath, to_json(rows));
    return static_cast<int>(rows.size());
}

// Statistics over the whole table, read inside one transaction.
WatchlistStats WatchlistManager::get_stats() {
    Connection& conn = connection();
    // One snapshot for all four figures, so that they agree while others write.
    ReadTransaction snapshot(conn);
    WatchlistStats stats;
    {
        auto stmt = conn.prepare("SELECT count(*) FROM domains");
        if (stmt.step()) stats.total = stmt.column_int(0);
    }
    {
        auto stmt =
            conn.prepare("SELECT avg(estimated_value) FROM domains WHERE estimated_value > 0");
        if (stmt.step() && !stmt.column_is_null(0)) {
            // The average covers only names with a value above 0 and is rounded to 2 places; with
            // none, it keeps its default.
            stats.avg_estimated_value = round_places(stmt.column_double(0), 2);
        }
    }
    {
        auto stmt = conn.prepare(
            "SELECT status, count(*) FROM domains GROUP BY status ORDER BY status ASC");
        while (stmt.step()) stats.by_status.emplace_back(stmt.column_text(0), stmt.column_int(1));
    }
    {
        // The ten most used TLDs; equal counts are ordered by TLD name.
        auto stmt = conn.prepare(
            "SELECT tld, count(*) AS n FROM domains "
            "GROUP BY tld ORDER BY n DESC, tld ASC LIMIT 10");
        while (stmt.step()) stats.by_tld.emplace_back(stmt.column_text(0), stmt.column_int(1));
    }
    // Leaving by an exception before this line rolls the read back in the transaction's
    // destructor.
    snapshot.commit();
    return stats;
}

}  // namespace domain_quorvel::portfolio
