#pragma once
// The watchlist: the user's portfolio of domain names in the SQLite file at
// DB_PATH. WatchlistManager owns the file's location, the settings of every
// connection, the schema and its migration, and every read and write of names.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/portfolio/calendar.hpp"
#include "core/portfolio/database.hpp"

namespace domain_quorvel::portfolio {

inline constexpr std::array<std::string_view, 5> VALID_STATUSES = {"watching", "to_buy", "owned",
                                                                   "expired", "sold"};
inline constexpr std::array<std::string_view, 5> VALID_SORT_FIELDS = {
    "domain", "added_at", "priority", "updated_at", "estimated_value"};
inline constexpr std::array<std::string_view, 14> UPDATABLE_FIELDS = {
    "tags",          "notes",          "seo_da",         "status",         "priority",
    "domain_age",    "sale_price",     "whois_data",     "expiry_date",    "availability",
    "seo_backlinks", "purchase_price", "seo_updated_at", "estimated_value"};
// Every column of `domains`, in column order.
// clang-format off
inline constexpr std::array<std::string_view, 19> DOMAIN_COLUMNS = {
    "id", "domain", "tld", "status", "priority", "tags", "notes", "estimated_value",
    "purchase_price", "sale_price", "added_at", "updated_at", "whois_data", "availability",
    "domain_age", "expiry_date", "seo_da", "seo_backlinks", "seo_updated_at"};
// clang-format on

bool is_valid_status(std::string_view status);

// What a manager is for. One that only reads (lists, statistics, exports) also
// works where the store cannot be written (a read-only folder or mount): it then
// opens the file for reading only, and a missing file reads as an empty
// watchlist. One that may write raises ReadOnlyStoreError there, before trying.
enum class StoreAccess { ReadWrite, ReadOnly };

// What the store needs from its surroundings; the defaults are the real ones.
struct StoreContext {
    Clock clock = system_clock();
    StoreAccess access = StoreAccess::ReadWrite;
};

// True when `tag` (blanks around it ignored) is one of the comma-separated tags of
// `tags`, whole, ignoring the case of ASCII letters: "seo" is a tag of "SEO, brand"
// but not of "seo-tools"; an empty tag is a tag of nothing.
bool has_tag(std::string_view tags, std::string_view tag);

struct AddOptions {
    std::string status = "watching";
    std::int64_t priority = 3;
    std::string tags;
    std::string notes;
    double estimated_value = 0.0;
    std::string availability;
    std::string domain_age;
    std::string expiry_date;
};

struct ListOptions {
    std::optional<std::string> status;
    std::optional<std::string> tag;
    std::optional<std::int64_t> priority;
    std::string sort_by = "added_at";
    // The same order reversed (largest or newest first).
    bool descending = false;
    std::int64_t limit = 100;  // 0 or less: no limit
    // Only these columns, in column order (names outside DOMAIN_COLUMNS are
    // ignored); every column when empty.
    std::vector<std::string_view> columns;
};

struct AdvancedSearch {
    std::string query;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> status;  // "All" means no filter
    std::optional<std::pair<std::int64_t, std::int64_t>> priority_range;
    std::optional<std::pair<double, double>> value_range;
    std::string sort_by = "priority";
};

// Named field values for update_domain, e.g. {{"status", "owned"}, {"priority", 1}}.
using FieldUpdates = std::vector<std::pair<std::string, Value>>;

struct WatchlistStats {
    std::int64_t total = 0;
    std::vector<std::pair<std::string, std::int64_t>> by_status;  // ascending status text
    std::vector<std::pair<std::string, std::int64_t>> by_tld;     // ten largest, largest first
    double avg_estimated_value = 0.0;  // over values above 0, two decimals
};

class WatchlistManager {
public:
    // Opens (creating when missing) the database at `db_path`, DB_PATH when
    // absent, and brings its schema up to date. Throws DatabaseError for a
    // file that cannot be opened or is no database, and ReadOnlyStoreError when
    // the context's access may write and the store's folder or file is read-only.
    explicit WatchlistManager(std::optional<std::filesystem::path> db_path = std::nullopt,
                              StoreContext context = {});
    ~WatchlistManager();
    WatchlistManager(const WatchlistManager&) = delete;
    WatchlistManager& operator=(const WatchlistManager&) = delete;

    // The new row's id. The name is stored in its Unicode form
    // (domain_name::unicode_form), so "xn--bcher-kva.de" and "bücher.de" are one
    // row. Throws std::invalid_argument for an invalid status or priority and
    // DuplicateDomainError ("example.com is already in the watchlist") when the
    // name is already stored in either form. The calls that take a name (get,
    // update, remove) find it in either form, rows of earlier versions too.
    std::int64_t add_domain(const std::string& domain, const AddOptions& options = {});
    std::optional<Record> get_domain(const std::string& domain);
    std::vector<Record> list_domains(const ListOptions& options = {});
    // How many rows list_domains would give without its limit.
    std::int64_t count_domains(const ListOptions& options = {});
    // True when a row changed. Fields outside the updatable ones are dropped.
    bool update_domain(const std::string& domain, const FieldUpdates& fields);
    bool remove_domain(const std::string& domain);
    // Puts back a row exactly as it was read (id, dates and every other column
    // of `row` that is a column of `domains`), e.g. to undo remove_domain.
    // Throws DuplicateDomainError when the name or id is stored again meanwhile.
    void restore_domain(const Record& row);
    std::vector<Record> search_domains(const std::string& query);
    std::vector<Record> advanced_search(const AdvancedSearch& search = {});
    std::vector<std::string> get_all_tags();
    void set_tag_color(const std::string& tag_name, const std::string& color);
    std::map<std::string, std::string> get_tag_colors();
    // (added, skipped)
    std::pair<int, int> add_bulk(const std::vector<std::string>& domains,
                                 const std::string& status = "watching", std::int64_t priority = 3);
    void log_check(const std::string& domain, const std::string& status, const std::string& source,
                   double check_time = 0.0);
    // Number of rows written; 0 (and no file) when nothing matches.
    int export_csv(const std::filesystem::path& filepath,
                   const std::optional<std::string>& status = std::nullopt);
    int export_json(const std::filesystem::path& filepath,
                    const std::optional<std::string>& status = std::nullopt);
    WatchlistStats get_stats();
    void close();

    // The timestamp written into `added_at`, `updated_at` and `checked_at`.
    std::string _now_iso() const;
    const std::filesystem::path& db_path() const { return db_path_; }

private:
    Connection& connection();
    void open();
    void open_empty();
    void init_schema();
    // The select list of the given columns (every column when empty), in column order.
    std::string select_list(const std::vector<std::string_view>& only = {});
    std::vector<Record> export_rows(const std::optional<std::string>& status);

    std::filesystem::path db_path_;
    StoreContext context_;
    std::unique_ptr<Connection> conn_;
    // Read-only, a file made before some columns existed: those columns read as
    // their defaults.
    std::vector<std::string_view> missing_columns_;
};

// The rows as CSV (header, CRLF line ends, minimal quoting) and as the JSON
// array of objects with two-space indent; what the exports write.
std::string to_csv(const std::vector<Record>& rows);
std::string to_json(const std::vector<Record>& rows);

// Where an export goes when the user names no file: "watchlist_" + the UTC
// time as 20250301_142233 + ".json" or ".csv", in EXPORT_DIR.
std::filesystem::path default_export_path(
    bool json, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace domain_quorvel::portfolio
