/*
 * Generates look-alike domain names for a brand, optionally resolves their DNS and looks up
 * whether they are registered, all on a background task, then lists them in a sortable table drawn
 * by a custom delegate. BrandVariantModel keeps the variants in threat order (`threat_`) plus a
 * filtered, sorted copy (`rows_`). The view, the delegate and the page's row lookups all read that
 * copy, and set_variants, set_registered_only and sort each rebuild it through arrange. monitor
 * checks the brand, copies the options off the widgets and starts the work. Progress is posted
 * back to the GUI thread, and finish_run or fail_run ends the run. fit_columns recomputes the
 * column widths whenever the results or the viewport width change, and watch adds a single name to
 * the watchlist on a task of its own.
 */
#include "gui/pages/brand_monitor_page.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/foundation/cancellation.hpp"
#include "core/foundation/config.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/add_with_estimate.hpp"
#include "core/portfolio/database.hpp"
#include "core/portfolio/watchlist.hpp"
#include "gui/app.hpp"
#include "gui/long_run.hpp"
#include "gui/name_entry.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/shell/toast.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

using generation::BrandVariant;
using generation::registration_group;

namespace {

// Each row is ROW_HEIGHT + 2 * ROW_GAP = 36 px tall. The one-pixel gaps above and below are
// painted in the results area's colour.
constexpr int ROW_HEIGHT = 34;
constexpr int ROW_GAP = 1;  // above and below each row
constexpr int HEADER_HEIGHT = 34;
constexpr int CELL_PAD = 2;
// The Watch link's height and least width, and the status badge's least width; the badge's corners
// use BADGE_RADIUS.
constexpr int WATCH_HEIGHT = 24;
constexpr int WATCH_WIDTH = 60;
constexpr int BADGE_WIDTH = 90;
constexpr int BADGE_RADIUS = 4;
// Room a header label leaves for the sort arrow.
constexpr int SORT_ARROW = 18;
// A long look-alike is cut short past this width rather than pushing the other columns out.
constexpr int DOMAIN_MAX_WIDTH = 420;
// ...and gives up room down to this width when the table is too narrow for every column.
constexpr int DOMAIN_MIN_WIDTH = 120;
// The design's width of each column (the status and action cells sit inside theirs).
constexpr int DESIGN_WIDTHS[BrandVariantModel::COLUMNS] = {220, 80, 90, 80, 100, 80, 80};
// Indexed by column number, like DESIGN_WIDTHS, so the entries must stay in the order of the COL_*
// values.
constexpr const char* HEADER_KEYS[BrandVariantModel::COLUMNS] = {
    "brand.col_domain", "brand.col_type", "brand.col_family", "brand.col_similarity",
    "brand.col_status", "brand.col_dns",  "brand.col_actions"};
// The kinds that have a "brand.type_<kind>" text. fit_columns measures each one to size the Type
// column.
constexpr std::string_view VARIANT_TYPES[] = {"homoglyph", "typo", "prefix", "suffix", "tld"};

// A variant's kind ("typo", "homoglyph", ...) in words; an unknown kind as it is.
QString type_text(const std::string& type) {
    // A key is built only for a known kind, so an unknown kind is shown as its raw string instead
    // of looking up a text that does not exist.
    for (std::string_view known : VARIANT_TYPES)
        if (type == known) return text("brand.type_" + type);
    return qs(type);
}

// How much DNS said of a variant, for sorting: mail exchangers first, then
// addresses, then bare delegations, then names without an answer.
int dns_rank(const BrandVariant& variant) {
    // A name with mail exchangers ranks 0 even when it has no A records.
    if (!variant.dns) return 3;
    if (!variant.dns->mx.empty()) return 0;
    return variant.dns->a.empty() ? 2 : 1;
}

QString grouped_number(std::size_t value) {
    // Zero decimals. The third argument is the same one signed_dollars-style formatting passes
    // elsewhere for whole counts.
    return qs(money::format_number(static_cast<double>(value), 0, true));
}

QString similarity_text(double similarity) {
    // Rounded to a whole percent: 87.6 gives "88%".
    return QString::number(similarity, 'f', 0) + QLatin1Char('%');
}

QString badge_label(const BrandVariant& variant) {
    // The spaces pad the badge text. fit_columns builds the same padded label, so the measured
    // width and the painted width agree.
    return QLatin1Char(' ') + BrandVariantModel::badge_text(variant) + QLatin1Char(' ');
}

int badge_width(const QFontMetrics& metrics, const QString& label) {
    // At least BADGE_WIDTH - 2 * CELL_PAD = 86 px, or the text plus PAD_XS on each side when that
    // is wider.
    return std::max(BADGE_WIDTH - 2 * CELL_PAD,
                    metrics.horizontalAdvance(label) + 2 * theme::PAD_XS);
}

// The Watch link inside an action cell: 1 pixel in from the cell's start.
QRect watch_rect_in(const QRect& cell) {
    // Painting, click handling and watch_button_rect all call this on the same band, so the lit
    // area and the clickable area are always the same rectangle. It is at least 58 px wide, or the
    // Watch text plus PAD_SM on each side, and WATCH_HEIGHT is centred vertically in the cell.
    const QFontMetrics metrics(token_font(theme::FONT_SMALL));
    const int width = std::max(WATCH_WIDTH - 2,
                               metrics.horizontalAdvance(text("brand.watch")) + 2 * theme::PAD_SM);
    return from_reading_start(
        {cell.left() + 1, cell.top() + (cell.height() - WATCH_HEIGHT) / 2, width, WATCH_HEIGHT},
        cell);
}

// Draws every cell of the table from the model, and turns a click on a row's
// Watch link into `on_watch(row)`.
class RowDelegate : public QStyledItemDelegate {
public:
    // The model pointer is not owned; the delegate is parented to the table, which the page also
    // owns alongside the model.
    RowDelegate(const BrandVariantModel* model, std::function<void(int row)> on_watch,
                QObject* parent)
        : QStyledItemDelegate(parent), model_(model), on_watch_(std::move(on_watch)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A paint request for a row beyond the model's current rows draws nothing.
        if (index.row() >= static_cast<int>(model_->rows().size())) return;
        const BrandVariant& variant = model_->rows()[static_cast<std::size_t>(index.row())];
        // save and restore bracket all the pen, font, brush and hint changes, so they do not carry
        // over into the next cell's painting.
        painter->save();
        // Each value in its own direction (a name stays "example.com", an amount "$1,200"),
        // anchored at the start of the reading direction.
        painter->setLayoutDirection(Qt::LayoutDirectionAuto);
        const bool selected = option.state & QStyle::State_Selected;
        // The gaps between rows show the results area, whatever the style drew there.
        painter->fillRect(option.rect, colour(theme::BG_DARKEST));
        const QRect band = option.rect.adjusted(0, ROW_GAP, 0, -ROW_GAP);
        // A selected row takes a tint of the accent, which the Unchecked badge's fill stands out
        // on.
        painter->fillRect(
            band, selected ? QColor(qs(_hex_with_alpha(theme::PRIMARY, 0.18, theme::BG_CARD)))
                           : colour(index.row() % 2 == 0 ? theme::BG_CARD : theme::BG_DARKEST));
        // Text and badges sit CELL_PAD in from each side of the band.
        const QRect cell = band.adjusted(CELL_PAD, 0, -CELL_PAD, 0);
        switch (index.column()) {
            case BrandVariantModel::COL_DOMAIN:
                draw_text(painter, cell, qs(variant.domain), theme::FONT_BODY, theme::TEXT_PRIMARY);
                break;
            case BrandVariantModel::COL_TYPE:
                draw_text(painter, cell, type_text(variant.variant_type), theme::FONT_SMALL,
                          theme::TEXT_SECONDARY);
                break;
            case BrandVariantModel::COL_FAMILY:
                draw_text(painter, cell, BrandVariantModel::family_text(variant.family),
                          theme::FONT_SMALL, theme::TEXT_SECONDARY);
                break;
            case BrandVariantModel::COL_DNS:
                draw_text(painter, cell, model_->dns_text(variant), theme::FONT_SMALL,
                          dns_ink(variant));
                break;
            case BrandVariantModel::COL_SIMILARITY:
                draw_text(painter, cell, similarity_text(variant.similarity_score),
                          theme::FONT_SMALL, similarity_colour(variant.similarity_score));
                break;
            case BrandVariantModel::COL_STATUS:
                draw_badge(painter, cell, variant);
                break;
            case BrandVariantModel::COL_ACTIONS: {
                // Lit under the mouse, and on the keyboard's row, where Enter watches the name.
                const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
                // Under the mouse needs the table's mouse tracking. The keyboard case needs the
                // view to have focus and its current index on this row.
                const bool lit = (option.state & QStyle::State_MouseOver) ||
                                 (view != nullptr && view->hasFocus() &&
                                  view->currentIndex().row() == index.row());
                // Drawn from `band`, not `cell`, because editorEvent and watch_button_rect also
                // measure from the band; using the inset cell would shift the drawn link away from
                // where clicks land.
                draw_watch(painter, watch_rect_in(band), lit);
                break;
            }
            default:
                break;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // Design width per column and the full row height including gaps. The real widths come
        // from fit_columns, since the header's sections are Fixed.
        return {DESIGN_WIDTHS[index.column()], ROW_HEIGHT + 2 * ROW_GAP};
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Only a left-button release inside the Watch rectangle of the actions column is taken.
        // Everything else returns false and is left to the view, so clicks elsewhere still select
        // rows.
        if (index.column() != BrandVariantModel::COL_ACTIONS ||
            event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QRect band = option.rect.adjusted(0, ROW_GAP, 0, -ROW_GAP);
        if (mouse->button() != Qt::LeftButton ||
            !watch_rect_in(band).contains(mouse->position().toPoint()))
            return false;
        // The row is a view row, so the callback must index `rows_` (filtered and sorted), not the
        // threat-ordered list.
        on_watch_(index.row());
        return true;
    }

private:
    // A name that can receive mail is a phishing signal; one with an answer is plain.
    static std::string_view dns_ink(const BrandVariant& variant) {
        // The same inks that data() returns as ForegroundRole for the DNS column.
        if (!variant.dns) return theme::TEXT_MUTED;
        return variant.dns->mx.empty() ? theme::TEXT_PRIMARY : theme::DANGER;
    }

    static void draw_text(QPainter* painter, const QRect& cell, const QString& value,
                          const theme::Font& font, std::string_view ink) {
        const QFont face = token_font(font);
        painter->setFont(face);
        painter->setPen(colour(ink));
        // Text wider than the cell is cut with an ellipsis at the end.
        const QString shown = QFontMetrics(face).elidedText(value, Qt::ElideRight, cell.width());
        painter->drawText(cell, anchor(), shown);
    }

    static void draw_badge(QPainter* painter, const QRect& cell, const BrandVariant& variant) {
        const QFont face = token_font(theme::FONT_SMALL);
        const QFontMetrics metrics(face);
        const QString label = badge_label(variant);
        // badge_colours returns the ink first and the fill second.
        const auto [ink, fill] = BrandVariantModel::badge_colours(variant);
        const int height = metrics.height() + 2 * CELL_PAD;
        // The badge is as wide as badge_width but never wider than the cell, and it is centred
        // vertically.
        const QRect badge =
            from_reading_start(QRect(cell.left(), cell.top() + (cell.height() - height) / 2,
                                     std::min(cell.width(), badge_width(metrics, label)), height),
                               cell);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour(fill));
        painter->drawRoundedRect(badge, BADGE_RADIUS, BADGE_RADIUS);
        painter->setFont(face);
        painter->setPen(colour(ink));
        painter->drawText(badge, Qt::AlignCenter, label);
    }

    static void draw_watch(QPainter* painter, const QRect& button, bool lit) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (lit) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour(theme::PRIMARY));
            painter->drawRoundedRect(button, theme::RADIUS_SM, theme::RADIUS_SM);
        }
        painter->setFont(token_font(theme::FONT_SMALL));
        // On the lit accent fill the accent-coloured text would vanish; it takes the
        // primary buttons' text colour there.
        painter->setPen(colour(lit ? theme::TEXT_PRIMARY : theme::PRIMARY));
        painter->drawText(button, Qt::AlignCenter, text("brand.watch"));
    }

    const BrandVariantModel* model_;
    std::function<void(int row)> on_watch_;
};

}  // namespace

// 85 and above takes the danger colour; from 70 up to, but not including, 85 takes the warning
// colour. For example, 84.9 is a warning and 70.0 is a warning too.
std::string_view similarity_colour(double similarity) {
    if (similarity >= 85.0) return theme::DANGER;
    if (similarity >= 70.0) return theme::WARNING;
    return theme::TEXT_SECONDARY;
}

// ---- The rows ------------------------------------------------------------------

BrandVariantModel::BrandVariantModel(QObject* parent) : QAbstractTableModel(parent) {}

// Wrapped in a model reset, so views drop their old indexes. Any column sort is dropped and the
// rows go back to threat order. The `resolved` flag decides what dns_text and the tooltips say for
// a name without a DNS answer.
void BrandVariantModel::set_variants(std::vector<BrandVariant> variants, bool resolved) {
    beginResetModel();
    threat_ = threat_order(std::move(variants));
    resolved_ = resolved;
    sort_column_ = -1;
    sort_order_ = Qt::AscendingOrder;
    arrange();
    endResetModel();
}

void BrandVariantModel::set_registered_only(bool on) {
    // Returning early when the flag is unchanged avoids a reset, which would clear the selection
    // and the current row.
    if (on == registered_only_) return;
    beginResetModel();
    registered_only_ = on;
    arrange();
    endResetModel();
}

QString BrandVariantModel::family_text(const std::string& family) {
    // A family that family_rank does not place among VARIANT_FAMILIES is shown as its raw string.
    if (generation::family_rank(family) >= generation::VARIANT_FAMILIES.size()) return qs(family);
    std::string key = "brand.family_" + family;
    // "brand.family_" is 13 characters long, so only the family part has its hyphens turned into
    // underscores. For example, a family "a-b" gives the key "brand.family_a_b".
    std::replace(key.begin() + 13, key.end(), '-', '_');
    return text(key);
}

QString BrandVariantModel::dns_text(const BrandVariant& variant) const {
    // With no DNS answer, a resolving run says the name did not resolve. Otherwise nothing was
    // asked, and the cell shows a dash.
    if (!variant.dns) return resolved_ ? text("brand.not_resolved") : QStringLiteral("—");
    // Record types, the same in every language.
    QStringList parts;
    // Two A records and mail exchangers give "2 A · MX". An answer with neither A nor MX falls
    // back to "NS", a bare delegation.
    if (!variant.dns->a.empty())
        parts << grouped_number(variant.dns->a.size()) + QStringLiteral(" A");
    if (!variant.dns->mx.empty()) parts << QStringLiteral("MX");
    if (parts.isEmpty()) parts << QStringLiteral("NS");
    return parts.join(QStringLiteral(" · "));
}

// One tooltip line per record kind present (NS, A, MX), each listing its names isolated and
// separated by commas. The result is empty when there is no DNS answer.
QString BrandVariantModel::dns_details(const BrandVariant& variant) {
    if (!variant.dns) return {};
    const auto names = [](const std::vector<std::string>& values) {
        QStringList shown;
        for (const std::string& value : values) shown << isolated(qs(value));
        return shown.join(QStringLiteral(", "));
    };
    QStringList lines;
    if (!variant.dns->ns.empty())
        lines << filled_text("brand.dns_ns", {{"names", names(variant.dns->ns)}});
    if (!variant.dns->a.empty())
        lines << filled_text("brand.dns_a", {{"names", names(variant.dns->a)}});
    if (!variant.dns->mx.empty())
        lines << filled_text("brand.dns_mx", {{"names", names(variant.dns->mx)}});
    return lines.join(QLatin1Char('\n'));
}

QString BrandVariantModel::badge_text(const BrandVariant& variant) {
    // is_registered is three-way: absent means unchecked, true means registered, false means
    // available.
    if (!variant.is_registered) return text("brand.unchecked");
    return text(*variant.is_registered ? "brand.registered" : "brand.available");
}

std::pair<std::string_view, std::string_view> BrandVariantModel::badge_colours(
    const BrandVariant& variant) {
    if (!variant.is_registered) return {theme::TEXT_MUTED, theme::BG_ELEVATED};
    if (*variant.is_registered) return {theme::DANGER, theme::DANGER_BG};
    return {theme::SUCCESS, theme::SUCCESS_BG};
}

int BrandVariantModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BrandVariantModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

QVariant BrandVariantModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const BrandVariant& variant = rows_[static_cast<std::size_t>(index.row())];
    // Display and accessible texts are the same except in the actions column. There the accessible
    // text adds the domain, so a screen reader says which name Watch acts on.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
            case COL_DOMAIN:
                return qs(variant.domain);
            case COL_TYPE:
                return type_text(variant.variant_type);
            case COL_FAMILY:
                return family_text(variant.family);
            case COL_SIMILARITY:
                return similarity_text(variant.similarity_score);
            case COL_STATUS:
                return badge_text(variant);
            case COL_DNS:
                return dns_text(variant);
            case COL_ACTIONS:
                return role == Qt::DisplayRole
                           ? text("brand.watch")
                           : text("brand.watch") + QLatin1Char(' ') + qs(variant.domain);
            default:
                return {};
        }
    }
    if (role == Qt::ForegroundRole) {
        // The same colours the delegate paints with, for any consumer of the model that does not
        // go through RowDelegate.
        switch (index.column()) {
            case COL_DOMAIN:
                return colour(theme::TEXT_PRIMARY);
            case COL_TYPE:
            case COL_FAMILY:
                return colour(theme::TEXT_SECONDARY);
            case COL_DNS:
                return colour(!variant.dns              ? theme::TEXT_MUTED
                              : variant.dns->mx.empty() ? theme::TEXT_PRIMARY
                                                        : theme::DANGER);
            case COL_SIMILARITY:
                return colour(similarity_colour(variant.similarity_score));
            case COL_STATUS:
                return colour(badge_colours(variant).first);
            case COL_ACTIONS:
                return colour(theme::PRIMARY);
            default:
                return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == COL_DNS) {
            if (variant.dns) return dns_details(variant);
            // A resolving run with no answer gets a "no DNS" tooltip. Without resolving, the cell
            // has no tooltip.
            return resolved_ ? text("brand.dns_none") : QVariant();
        }
        // Who said the name is taken: DNS, WHOIS or RDAP.
        if (index.column() == COL_STATUS && variant.is_registered.value_or(false) &&
            !variant.source.empty())
            return filled_text("brand.source", {{"source", qs(variant.source).toUpper()}});
        return {};
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(anchor());
    return {};
}

QVariant BrandVariantModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal sections 0 to COLUMNS-1 have header data.
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMNS) return {};
    switch (role) {
        case Qt::DisplayRole:
            return text(HEADER_KEYS[section]);
        case Qt::FontRole:
            return token_font(theme::FONT_BODY_BOLD);
        case Qt::ForegroundRole:
            return colour(theme::TEXT_PRIMARY);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(anchor());
        // The closest first on a first click of Similarity.
        case Qt::InitialSortOrderRole:
            // The header reads this role on a section's first click. Similarity therefore starts
            // with the highest scores first, while the other columns start ascending.
            return section == COL_SIMILARITY ? Qt::DescendingOrder : Qt::AscendingOrder;
        default:
            return {};
    }
}

void BrandVariantModel::arrange() {
    // rows_ is rebuilt from threat_ each time: the registered-only filter keeps only names whose
    // is_registered is true, then the rows are sorted.
    rows_.clear();
    for (const BrandVariant& variant : threat_)
        if (!registered_only_ || variant.is_registered.value_or(false)) rows_.push_back(variant);
    const int column = sort_column_;
    // Column -1 (no sort) and the actions column, or anything after it, keep threat order. This
    // relies on COL_ACTIONS being the last column.
    if (column < 0 || column >= COL_ACTIONS) return;
    const auto less = [column](const BrandVariant& a, const BrandVariant& b) {
        switch (column) {
            case COL_DOMAIN:
                return a.domain < b.domain;
            case COL_TYPE:
                return a.variant_type < b.variant_type;
            case COL_FAMILY:
                return generation::family_rank(a.family) < generation::family_rank(b.family);
            case COL_SIMILARITY:
                return a.similarity_score < b.similarity_score;
            case COL_DNS:
                return dns_rank(a) < dns_rank(b);
            default:
                // The status column is the one left to the default branch, which orders rows by
                // registration_group.
                return registration_group(a) < registration_group(b);
        }
    };
    // Stable both ways, so that rows equal in the column keep the threat order.
    if (sort_order_ == Qt::AscendingOrder)
        std::stable_sort(rows_.begin(), rows_.end(), less);
    else
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&less](const auto& a, const auto& b) { return less(b, a); });
}

void BrandVariantModel::sort(int column, Qt::SortOrder order) {
    // Qt's protocol for a reorder: announce it before the persistent indexes are read, and move
    // them before layoutChanged.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    // Each persistent index, such as the selection or the current row, is remembered by its row's
    // domain. After arrange it is moved to the row that now holds that domain. Sorting does not
    // change the filter, so every remembered domain is still among the rows.
    for (const QModelIndex& index : before)
        held.push_back(rows_[static_cast<std::size_t>(index.row())].domain);

    sort_column_ = column;
    sort_order_ = order;
    arrange();

    std::unordered_map<std::string, int> row_of;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        row_of.emplace(rows_[i].domain, static_cast<int>(i));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(index(row_of.at(held[static_cast<std::size_t>(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- The page --------------------------------------------------------------------

BrandMonitorPage::BrandMonitorPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("brand_monitor"), text("sidebar.brand_monitor")) {
    // Builds the input card, the filter row and the results area. The table is pinned to its
    // header strip's height until show_rows_or_empty sees rows.
    QVBoxLayout* column = scrolling_column(this);
    column->addWidget(
        make_label(text("brand.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_LG);

    // Input card: brand, Monitor, TLD filter, look-up box.
    QWidget* input = make_card(this);
    auto* input_column = new QVBoxLayout(input);
    input_column->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_LG);
    input_column->setSpacing(0);
    input_column->addWidget(
        make_label(text("brand.brand_name"), theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, input));
    input_column->addSpacing(theme::PAD_SM);

    auto* entry_row_widget = new QWidget(input);
    auto* entry_row = new QHBoxLayout(entry_row_widget);
    entry_row->setContentsMargins(0, 0, 0, 0);
    entry_row->setSpacing(theme::PAD_SM);
    entry_ = new QLineEdit(entry_row_widget);
    entry_->setPlaceholderText(text("brand.placeholder"));
    entry_->setFont(token_font(theme::FONT_BODY));
    // The entry and the Monitor button share the same 40 px height.
    entry_->setFixedHeight(40);
    entry_->setAccessibleName(text("brand.brand_name"));
    monitor_ = make_button(text("brand.monitor"), ButtonKind::primary, theme::FONT_BODY_BOLD,
                           entry_row_widget);
    // The design's width, or wider where a language's text needs it.
    monitor_->setMinimumWidth(140);
    monitor_->setFixedHeight(40);
    entry_row->addWidget(entry_, 1);
    entry_row->addWidget(monitor_);
    input_column->addWidget(entry_row_widget);
    error_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, input);
    // Plain text, so a brand containing markup is shown as typed rather than rendered.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setAlignment(anchor() | Qt::AlignVCenter);
    error_->hide();
    input_column->addWidget(error_);
    input_column->addSpacing(theme::PAD_MD);
    // Monitor turns into Stop while the look-alikes are looked up (Escape too).
    run_ = new RunControl(monitor_, this, text("brand.monitor"));
    connect(run_, &RunControl::start_requested, this, &BrandMonitorPage::monitor);
    connect(entry_, &QLineEdit::returnPressed, this, [this] {
        // Return in the entry starts a run only when none is running.
        if (!running_) monitor();
    });

    // The TLD row says what it is once, in the page's words.
    tlds_ = new TLDSelector(input);
    tlds_->caption()->setText(text("brand.tld_filter"));
    input_column->addWidget(tlds_);
    input_column->addSpacing(theme::PAD_MD);

    auto* box_row_widget = new QWidget(input);
    auto* box_row = new QHBoxLayout(box_row_widget);
    box_row->setContentsMargins(0, 0, 0, 0);
    box_row->setSpacing(theme::PAD_LG);
    // The indicators look like the TLD boxes above them.
    const auto make_box = [](const QString& label, QWidget* parent) {
        // Each box gets an accessible name equal to its label, and a stylesheet that draws 16 px
        // indicators like the TLD selector's.
        auto* box = new QCheckBox(label, parent);
        box->setFont(token_font(theme::FONT_SMALL));
        box->setAccessibleName(label);
        style_only(
            box,
            QStringLiteral("color: %1; background: transparent; spacing: %2px;")
                .arg(qs(theme::TEXT_SECONDARY))
                .arg(theme::PAD_SM),
            QStringLiteral("#self::indicator { width: 16px; height: 16px; border: 1px solid %1;"
                           " border-radius: %2px; background: %3; }\n"
                           "#self::indicator:checked { background: %4; border-color: %4; }\n"
                           "#self:focus { color: %5; }")
                .arg(qs(theme::BORDER))
                .arg(theme::PAD_XS)
                .arg(qs(theme::BG_ELEVATED), qs(theme::PRIMARY), qs(theme::TEXT_PRIMARY)));
        return box;
    };
    availability_ = make_box(text("brand.check_availability"), box_row_widget);
    // Availability lookup is on by default; wide scan and resolve-all start off.
    availability_->setChecked(true);
    wide_ = make_box(text("brand.wide_scan"), box_row_widget);
    resolve_ = make_box(text("brand.resolve_all"), box_row_widget);
    // The wide scan's words before and after the brand, from a file of one word a line.
    dictionary_button_ =
        make_button(text("brand.dictionary"), ButtonKind::quiet, theme::FONT_SMALL, box_row_widget);
    dictionary_button_->setAccessibleName(text("brand.dictionary"));
    // Starts disabled to match the unticked wide-scan box, and from then on follows that box's
    // state.
    dictionary_button_->setEnabled(false);
    connect(wide_, &QCheckBox::toggled, dictionary_button_, &QWidget::setEnabled);
    connect(dictionary_button_, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty path. set_dictionary treats that as no dictionary
        // and puts the button's own label back.
        set_dictionary(QFileDialog::getOpenFileName(this, text("brand.dictionary")));
    });
    box_row->addWidget(availability_);
    box_row->addWidget(wide_);
    box_row->addWidget(dictionary_button_);
    box_row->addWidget(resolve_);
    box_row->addStretch(1);
    input_column->addWidget(box_row_widget);
    column->addWidget(input);
    column->addSpacing(theme::PAD_LG);

    // Above the table: the filter that hides the look-alikes nobody has registered.
    auto* filter_row_widget = new QWidget(this);
    auto* filter_row = new QHBoxLayout(filter_row_widget);
    filter_row->setContentsMargins(0, 0, 0, 0);
    registered_only_ = make_box(text("brand.registered_only"), filter_row_widget);
    filter_row->addWidget(registered_only_);
    filter_row->addStretch(1);
    column->addWidget(filter_row_widget);
    column->addSpacing(theme::PAD_SM);

    // Results: the header strip and the rows, the name's column on the reading side.
    auto* results = new QWidget(this);
    results->setAttribute(Qt::WA_StyledBackground, true);
    style_only(results, QStringLiteral("background: %1; border: none;").arg(qs(theme::BG_DARKEST)));
    auto* results_column = new QVBoxLayout(results);
    results_column->setContentsMargins(0, 0, 0, 0);
    results_column->setSpacing(0);

    model_ = new BrandVariantModel(this);
    table_ = new QTableView(results);
    table_->setModel(model_);
    // The Watch callback checks the row against the current rows_ before reading its domain.
    table_->setItemDelegate(new RowDelegate(
        model_,
        [this](int row) {
            if (row >= 0 && row < static_cast<int>(model_->rows().size()))
                watch(qs(model_->rows()[static_cast<std::size_t>(row)].domain));
        },
        table_));
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setFrameShape(QFrame::NoFrame);
    // No editing. Whole rows are selected, and several at once, which copy_selection relies on.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the table instead of stepping between cells, keeping the page's tab order.
    table_->setTabKeyNavigation(false);
    // Mouse tracking is needed for the hover lighting of the Watch link and for the `entered`
    // signal that sets the cursor.
    table_->setMouseTracking(true);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setCornerButtonEnabled(false);
    table_->setAccessibleName(text("brand.title"));
    table_->setAccessibleDescription(text("a11y.brand_keys"));
    table_->verticalHeader()->hide();
    // Rows are fixed at 36 px, matching the delegate's sizeHint.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setMinimumSectionSize(ROW_HEIGHT + 2 * ROW_GAP);
    table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT + 2 * ROW_GAP);
    style_only(
        table_,
        QStringLiteral("background: %1; border: none; outline: none;").arg(qs(theme::BG_DARKEST)));

    QHeaderView* header = table_->horizontalHeader();
    header->setFixedHeight(HEADER_HEIGHT);
    header->setFont(token_font(theme::FONT_BODY_BOLD));
    header->setDefaultAlignment(anchor());
    header->setHighlightSections(false);
    // Fixed sections leave fit_columns the only thing that sets column widths.
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Narrow enough for a column squeezed down to its heading (fit_columns).
    header->setMinimumSectionSize(theme::PAD_LG);
    // The actions column takes the rest of the width, so rows fill the strip.
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // A clearable indicator makes a third click report section -1. Starting at -1 shows no sorted
    // column, which means threat order.
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    style_only(header, QStringLiteral("background: %1; border: none;").arg(qs(theme::BG_ELEVATED)),
               QStringLiteral(
                   "#self::section { background: %1; color: %2; border: none; padding: 0 %3px; }")
                   .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_PRIMARY))
                   .arg(CELL_PAD));
    // A header click sorts by that column; a third click brings back the threat
    // order. The actions column has nothing to sort by.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this, header](int section, Qt::SortOrder order) {
                // The actions column is not sortable. The previous indicator is put back with the
                // header's signals blocked, so this handler does not run again and the model is
                // not re-sorted.
                if (section == BrandVariantModel::COL_ACTIONS) {
                    const QSignalBlocker quiet(header);
                    header->setSortIndicator(sorted_by_, sort_order_);
                    return;
                }
                // Section -1 from a cleared indicator reaches arrange, which then keeps threat
                // order.
                sorted_by_ = section;
                sort_order_ = order;
                model_->sort(section, order);
            });
    connect(table_, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        table_->viewport()->setCursor(index.column() == BrandVariantModel::COL_ACTIONS
                                          ? Qt::PointingHandCursor
                                          : Qt::ArrowCursor);
    });
    // Toggling the filter rebuilds rows_ and switches between the table and the empty message.
    connect(registered_only_, &QCheckBox::toggled, this, [this](bool on) {
        model_->set_registered_only(on);
        show_rows_or_empty();
    });
    // The table's filter catches key presses; the viewport's filter catches resizes.
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    // The first fit runs with longest_domain_ at 0, so the Domain column starts at its design or
    // heading width.
    fit_columns();
    results_column->addWidget(table_, 1);

    // Before the first run the table says how to fill it.
    empty_ = make_label(text("brand.empty_state"), theme::FONT_BODY, theme::TEXT_MUTED, results);
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(theme::PAD_LG, theme::PAD_XL, theme::PAD_LG, theme::PAD_XL);
    results_column->addWidget(empty_);
    results_column->addStretch(0);

    // Tall enough for a few rows when the window is short (the page scrolls then).
    table_->setMinimumHeight(HEADER_HEIGHT);
    table_->setMaximumHeight(HEADER_HEIGHT);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(results, 1);
    column->addSpacing(theme::PAD_LG);
    // Tab goes the way the controls were made: entry, Monitor, TLDs, look-up box, table.
}

// The brand entry gets the focus when the page is entered.
QWidget* BrandMonitorPage::main_entry() { return entry_; }

// Each column starts at the larger of its design width and its heading plus padding and sort-arrow
// room. Each is then raised to fit its widest possible content. `over`, the excess over the
// viewport width, is taken first from Domain down to 120 px, then from Type, Family and DNS down
// to their heading widths. For example, with Domain at 200 and 100 px too many, Domain gives
// clamp(80, 0, 100) = 80 and drops to 120, and the remaining 20 come from Type.
void BrandMonitorPage::fit_columns() {
    const QFontMetrics heading(token_font(theme::FONT_BODY_BOLD));
    const QFontMetrics small(token_font(theme::FONT_SMALL));
    const QFontMetrics body(token_font(theme::FONT_BODY));
    int widths[BrandVariantModel::COLUMNS];
    for (int c = 0; c < BrandVariantModel::COLUMNS; ++c) {
        // Actions never sorts, so it reserves no room for a sort arrow.
        const int arrow = c == BrandVariantModel::COL_ACTIONS ? 0 : SORT_ARROW;
        widths[c] = std::max(DESIGN_WIDTHS[c], heading.horizontalAdvance(text(HEADER_KEYS[c])) +
                                                   2 * CELL_PAD + arrow);
    }
    // Domain grows to the longest name found by finish_run, but not past 420 px.
    widths[BrandVariantModel::COL_DOMAIN] =
        std::max(widths[BrandVariantModel::COL_DOMAIN],
                 std::min(DOMAIN_MAX_WIDTH, longest_domain_ + 2 * CELL_PAD));
    for (std::string_view type : VARIANT_TYPES)
        widths[BrandVariantModel::COL_TYPE] =
            std::max(widths[BrandVariantModel::COL_TYPE],
                     small.horizontalAdvance(type_text(std::string(type))) + 2 * CELL_PAD);
    for (std::string_view family : generation::VARIANT_FAMILIES)
        widths[BrandVariantModel::COL_FAMILY] =
            std::max(widths[BrandVariantModel::COL_FAMILY],
                     small.horizontalAdvance(BrandVariantModel::family_text(std::string(family))) +
                         2 * CELL_PAD);
    // as written: record types, the same in every language
    for (const QString& dns : {text("brand.not_resolved"), QStringLiteral("99 A · MX")})
        widths[BrandVariantModel::COL_DNS] = std::max(widths[BrandVariantModel::COL_DNS],
                                                      small.horizontalAdvance(dns) + 2 * CELL_PAD);
    for (const char* key : {"brand.registered", "brand.available", "brand.unchecked"}) {
        const QString label = QLatin1Char(' ') + text(key) + QLatin1Char(' ');
        widths[BrandVariantModel::COL_STATUS] =
            std::max(widths[BrandVariantModel::COL_STATUS],
                     badge_width(small, label) + 2 * CELL_PAD + theme::PAD_SM);
    }
    // The Watch width does not depend on the cell, so a 1-pixel dummy cell is enough. The +2
    // allows for the 1-pixel inset at the start and room at the end.
    widths[BrandVariantModel::COL_ACTIONS] =
        std::max(widths[BrandVariantModel::COL_ACTIONS],
                 watch_rect_in(QRect(0, 0, 1, ROW_HEIGHT)).width() + 2);
    // Where the table is too narrow, the names are cut short first, then the
    // kind, family and DNS texts (down to their headings), before the table
    // scrolls sideways and hides the Watch links.
    int over = -table_->viewport()->width();
    for (int c = 0; c < BrandVariantModel::COLUMNS; ++c) over += widths[c];
    const auto give_up = [&](int column, int floor) {
        const int taken = std::clamp(widths[column] - floor, 0, std::max(over, 0));
        widths[column] -= taken;
        over -= taken;
    };
    give_up(BrandVariantModel::COL_DOMAIN, DOMAIN_MIN_WIDTH);
    for (int c :
         {BrandVariantModel::COL_TYPE, BrandVariantModel::COL_FAMILY, BrandVariantModel::COL_DNS})
        give_up(c, heading.horizontalAdvance(text(HEADER_KEYS[c])) + 2 * CELL_PAD + SORT_ARROW);
    for (int c = 0; c < BrandVariantModel::COLUMNS; ++c)
        table_->horizontalHeader()->resizeSection(c, widths[c]);
}

QRect BrandMonitorPage::watch_button_rect(int row) const {
    // The band is taken the same way as in paint and editorEvent, giving where the Watch link of a
    // row is drawn and clicked.
    const QRect cell = table_->visualRect(model_->index(row, BrandVariantModel::COL_ACTIONS));
    return watch_rect_in(cell.adjusted(0, ROW_GAP, 0, -ROW_GAP));
}

void BrandMonitorPage::monitor() {
    // A second call during a run does nothing; this covers the Return key and the Monitor button
    // alike.
    if (running_) return;
    const QString brand = entry_->text().trimmed();
    const auto refuse = [this](const QString& message) {
        error_->setText(message);
        error_->show();
        app->status_bar->set_status(message, QStringLiteral("warning"));
    };
    if (brand.isEmpty()) {
        refuse(text("brand.enter_brand"));
        return;
    }
    // The core gives its reason in its own words. Specific cases are replaced with texts in the
    // window's language: no label, a label with a dot, a name-check refusal, or mixed scripts. Any
    // other problem keeps the core's reason.
    if (auto problem = generation::brand_problem(brand.toStdString())) {
        // The reason in the window's language: the name check's, or the monitor's own two.
        const std::string label = generation::brand_label(brand.toStdString());
        QString reason = in_own_direction(QString::fromStdString(*problem));
        if (label.empty())
            reason = text("reason.brand_empty");
        else if (label.find('.') != std::string::npos)
            reason = text("reason.brand_with_tld");
        else if (auto why = domain_name::refusal(label, {.require_dot = false}))
            reason = reason_text(*why);
        else if (domain_name::mixed_scripts(label))
            reason = text("reason.brand_mixed_scripts");
        // At most the first 80 characters of the brand go into the message.
        refuse(filled_text("brand.not_a_brand",
                           {{"brand", isolated(brand.left(80))}, {"reason", reason}}));
        return;
    }
    error_->clear();
    error_->hide();
    // With no TLD ticked, nullopt is passed rather than an empty list.
    std::optional<std::vector<std::string>> tlds;
    const std::vector<QString> ticked = tlds_->get_selected();
    if (!ticked.empty()) {
        tlds.emplace();
        for (const QString& tld : ticked) tlds->push_back(tld.toStdString());
    }
    const bool look_up = availability_->isChecked();
    const bool wide = wide_->isChecked();
    const bool resolve = resolve_->isChecked();
    std::vector<std::string> words;
    // The dictionary is read on the GUI thread before the run starts. A read error shows on the
    // status bar and returns with running_ still false, so no run begins.
    if (wide && !dictionary_.isEmpty()) {
        try {
            words = generation::read_dictionary(dictionary_.toStdString());
        } catch (const std::exception& e) {
            app->status_bar->set_status(error_text(QString::fromStdString(e.what())),
                                        QStringLiteral("error"));
            return;
        }
    }

    // Counters and flags are reset before the task starts, because the progress handlers and
    // finish_run compare against them. running_ must be true for the posted progress to be
    // accepted.
    running_ = true;
    brand_ = brand;
    checked_ = 0;
    total_ = 0;
    resolving_ = resolve;
    resolved_ = 0;
    resolve_total_ = 0;
    app->status_bar->set_status(filled_text("brand.monitoring_brand", {{"brand", isolated(brand)}}),
                                QStringLiteral("active"));
    // The previous results are cleared while the new run works.
    model_->set_variants({});
    empty_->hide();

    // run_->started receives the task handle, which is what Stop uses to request cancellation.
    run_->started(run_in_background(
        this,
        [this, brand = brand.toStdString(), tlds = std::move(tlds), words = std::move(words),
         look_up, wide, resolve, options = checker_options_](const BackgroundTask& task) {
            const generation::BrandMonitor monitor;
            std::vector<BrandVariant> variants = wide ? monitor.wide_variants(brand, tlds, words)
                                                      : monitor.generate_variants(brand, tlds);
            if (resolve) {
                const int total = static_cast<int>(variants.size());
                // One step in every 200 reaches the status bar, and the last.
                const int every = std::max(1, total / 200);
                // The last reported step is shared by every copy of the callback. A step is posted
                // only by a caller whose compare-exchange succeeds, so a step is not reported
                // twice if progress arrives from more than one thread.
                auto shown = std::make_shared<std::atomic<int>>(0);
                const auto report = [this, &task, total](int done) {
                    // post_to delivers the update on the GUI thread, where the page's widgets can
                    // be touched.
                    post_to(task, this,
                            [this, done, total] { show_resolve_progress(done, total); });
                };
                report(0);
                generation::ResolveOptions resolving;
                resolving.progress = [report, every, shown](std::size_t done, std::size_t) {
                    const int now = static_cast<int>(done);
                    int last = shown->load();
                    if (now - last >= every && shown->compare_exchange_strong(last, now))
                        report(now);
                };
                try {
                    generation::resolve_variants(variants, resolving, task.token());
                } catch (const Cancelled&) {
                    // Stopping during resolving returns the names with the answers gathered so
                    // far, and skips the availability lookups.
                    return variants;  // what was resolved stays
                }
                report(total);
            }
            if (!look_up || task.token().stop_requested()) return variants;
            // The progress total is the smaller of VARIANT_CHECK_LIMIT and the size of the
            // standard variant list, because check_variants is given the brand and TLDs rather
            // than the wide list.
            const int total = static_cast<int>(std::min(
                generation::VARIANT_CHECK_LIMIT, monitor.generate_variants(brand, tlds).size()));
            const auto report = [this, &task, total](int checked, bool waiting) {
                post_to(task, this, [this, checked, total, waiting] {
                    show_lookup_progress(checked, total, waiting);
                });
            };
            report(0, false);
            // The lookups are paced with the page's checker options, share the task's cancellation
            // token, and report each step through `report`.
            const std::vector<BrandVariant> checked =
                generation::BrandMonitor(generation::paced_lookups(options, task.token(), report))
                    .check_variants(brand, tlds);
            // The look-ups' answers go onto the same names; DNS's "registered" stands.
            std::unordered_map<std::string, const BrandVariant*> answer;
            // Only names the lookups answered go into the map; the map's pointers point into
            // `checked`, which lives until the merge ends.
            for (const BrandVariant& variant : checked)
                if (variant.is_registered) answer.emplace(variant.domain, &variant);
            for (BrandVariant& variant : variants) {
                const auto found = answer.find(variant.domain);
                // A name with a DNS answer keeps the status that DNS gave. A name the lookups did
                // not answer stays Unchecked.
                if (found == answer.end() || variant.dns) continue;
                variant.is_registered = found->second->is_registered;
                variant.source = found->second->source;
            }
            return variants;
        },
        [this](std::vector<BrandVariant> variants) { finish_run(std::move(variants)); },
        [this](const std::string& message) { fail_run(QString::fromStdString(message)); }));
}

void BrandMonitorPage::show_resolve_progress(int done, int total) {
    // Posts that arrive after the run has ended, or with no total, are dropped.
    if (!running_ || total <= 0) return;
    // Kept as the highest step seen, so a late post with a smaller count does not move the
    // progress backwards.
    resolved_ = std::max(resolved_, done);
    resolve_total_ = total;
    // The counts are stored even after Stop, because finish_run uses them to say how many names
    // were left.
    if (run_->stopped()) return;  // the status bar keeps "Stopping..." until the run ends
    app->status_bar->show_progress(resolved_, total);
    app->status_bar->set_status(
        filled_text("brand.resolving",
                    {{"checked", grouped_number(static_cast<std::size_t>(resolved_))},
                     {"total", grouped_number(static_cast<std::size_t>(total))}}),
        QStringLiteral("active"));
    Q_EMIT resolve_progress(resolved_, total);
}

void BrandMonitorPage::set_dictionary(const QString& path) {
    dictionary_ = path;
    // The chosen file's name on the button, its whole path in the tooltip.
    dictionary_button_->setText(path.isEmpty() ? text("brand.dictionary")
                                               : QFileInfo(path).fileName());
    dictionary_button_->setToolTip(path);
    dictionary_button_->setAccessibleDescription(path);
}

void BrandMonitorPage::show_lookup_progress(int checked, int total, bool waiting) {
    if (!running_ || total <= 0) return;
    // Unlike resolving, the lookup count is stored as posted, not as a maximum.
    checked_ = checked;
    total_ = total;
    if (run_->stopped()) return;  // the status bar keeps "Stopping..." until the run ends
    app->status_bar->show_progress(checked, total);
    QString message;
    // run_announcement returns text only for runs long enough to warrant a notice, and is shown
    // only before the first lookup.
    if (checked == 0 && !run_announcement(total).isEmpty()) {
        // A run longer than a minute says so before its first lookup.
        message = run_announcement(total);
    } else if (waiting) {
        // The time first: a narrow status bar cuts the end of the line.
        message = time_left_text(total - checked);
    } else {
        message = filled_text("brand.progress", {{"brand", isolated(brand_)},
                                                 {"checked", QString::number(checked)},
                                                 {"total", QString::number(total)}});
    }
    app->status_bar->set_status(message, QStringLiteral("active"));
    Q_EMIT lookup_progress(checked, total, waiting);
}

void BrandMonitorPage::end_run() {
    // Clears running_ first, so any progress still in flight is ignored, then returns the button
    // to Monitor and hides the progress bar.
    running_ = false;
    run_->finished();
    app->status_bar->hide_progress();
}

void BrandMonitorPage::finish_run(std::vector<BrandVariant> variants) {
    // Both flags are read before end_run calls run_->finished. A stop counts only if it came
    // before the phase finished: for example, 40 of 100 lookups done gives "stopped, 60 of 100
    // left".
    const bool stopped_resolving = resolving_ && run_->stopped() && resolved_ < resolve_total_;
    const bool stopped = run_->stopped() && checked_ < total_;
    end_run();
    // A stopped run shows what it found; the names it did not reach stay Unchecked
    // (or without a DNS answer).
    QString message = counted_text("brand.found", static_cast<long long>(variants.size()));
    if (stopped_resolving) {
        message +=
            QStringLiteral(" · ") +
            filled_text(
                "brand.stopped_resolving",
                {{"left", grouped_number(static_cast<std::size_t>(resolve_total_ - resolved_))},
                 {"total", grouped_number(static_cast<std::size_t>(resolve_total_))}});
    } else if (resolving_) {
        // Here "registered" counts every name that got any DNS answer.
        const auto registered =
            std::count_if(variants.begin(), variants.end(),
                          [](const BrandVariant& v) { return v.dns.has_value(); });
        message += QStringLiteral(" · ") +
                   filled_text("brand.dns_registered",
                               {{"count", grouped_number(static_cast<std::size_t>(registered))}});
    }
    if (stopped) message += QStringLiteral(" · ") + stopped_text(total_ - checked_, total_);
    app->status_bar->set_status(message, stopped || stopped_resolving ? QStringLiteral("warning")
                                                                      : QStringLiteral("success"));
    {
        // A new run shows the threat order, whatever column the last one was sorted by.
        const QSignalBlocker quiet(table_->horizontalHeader());
        table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        sorted_by_ = -1;
        sort_order_ = Qt::AscendingOrder;
    }
    // Measured in the body font the delegate paints names with. fit_columns uses it to size the
    // Domain column.
    longest_domain_ = 0;
    const QFontMetrics body(token_font(theme::FONT_BODY));
    for (const BrandVariant& variant : variants)
        longest_domain_ = std::max(longest_domain_, body.horizontalAdvance(qs(variant.domain)));
    model_->set_variants(std::move(variants), resolving_);
    fit_columns();
    table_->scrollToTop();
    // The default empty text for a run with no names. show_rows_or_empty switches it when the
    // filter hides every row.
    empty_->setText(text("brand.no_variants"));
    show_rows_or_empty();
}

void BrandMonitorPage::show_rows_or_empty() {
    const bool none = model_->rows().empty();
    // Names exist but the registered-only filter hid them all, so the message says that no
    // registered look-alike was found.
    if (none && !model_->all_rows().empty()) empty_->setText(text("brand.none_registered"));
    empty_->setVisible(none);
    // With nothing to list only the header strip stays, the message below it.
    table_->setMinimumHeight(none ? HEADER_HEIGHT : HEADER_HEIGHT + 6 * (ROW_HEIGHT + 2 * ROW_GAP));
    table_->setMaximumHeight(none ? HEADER_HEIGHT : QWIDGETSIZE_MAX);
    // The header strip alone has no room for a scroll bar.
    table_->setHorizontalScrollBarPolicy(none ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void BrandMonitorPage::fail_run(const QString& message) {
    // The run ends and the table keeps whatever it showed before the run cleared it.
    end_run();
    app->status_bar->set_status(error_text(message), QStringLiteral("error"));
}

void BrandMonitorPage::watch(const QString& domain) {
    app->status_bar->set_status(filled_text("words.adding", {{"domain", isolated(domain)}}),
                                QStringLiteral("active"));
    // The watchlist is written on a worker task, which opens and closes its own store.
    run_in_background(
        this,
        [name = domain.toStdString()](const BackgroundTask&) {
            portfolio::WatchlistManager store;
            portfolio::AddOptions options;
            // Every name added from this page carries the "brand-monitor" tag.
            options.tags = "brand-monitor";
            try {
                portfolio::add_with_estimate(store, name, options);
            } catch (const portfolio::DuplicateDomainError&) {
                store.close();
                return false;
            }
            store.close();
            return true;
        },
        [this, domain](bool added) {
            if (added)
                app->toast->show(text("words.added_title"),
                                 filled_text("words.added", {{"domain", isolated(domain)}}),
                                 QStringLiteral("success"), 4000);
            else
                app->toast->show(text("words.exists_title"),
                                 filled_text("words.exists", {{"domain", isolated(domain)}}),
                                 QStringLiteral("warning"), 4000);
            app->status_bar->set_status(text("words.done"), QStringLiteral("success"));
        },
        [this](const std::string& message) {
            app->status_bar->set_status(error_text(QString::fromStdString(message)),
                                        QStringLiteral("error"));
        });
}

bool BrandMonitorPage::eventFilter(QObject* watched, QEvent* event) {
    // The names' column gives up room as the rows' width shrinks (a scroll bar appearing too).
    if (watched == table_->viewport() && event->type() == QEvent::Resize) fit_columns();
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The copy shortcut is consumed here, so the view's own copy does not also run.
        if (key->matches(QKeySequence::Copy)) {
            copy_selection();
            return true;
        }
        const int code = key->key();
        // Return, Enter or Space on the current row watches that row's name, and the key is
        // consumed so the view does not act on it too.
        if ((code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Space) &&
            table_->currentIndex().isValid()) {
            const int row = table_->currentIndex().row();
            watch(qs(model_->rows()[static_cast<std::size_t>(row)].domain));
            return true;
        }
    }
    // Every other event goes on to the base page's filter.
    return BasePage::eventFilter(watched, event);
}

void BrandMonitorPage::copy_selection() const {
    QModelIndexList rows = table_->selectionModel()->selectedRows();
    // Selected rows are sorted by row so names are copied in on-screen order, one per line. With
    // nothing selected the clipboard is left unchanged.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList names;
    for (const QModelIndex& index : rows)
        names << qs(model_->rows()[static_cast<std::size_t>(index.row())].domain);
    if (!names.isEmpty()) QApplication::clipboard()->setText(names.join(QLatin1Char('\n')));
}

}  // namespace domain_quorvel::gui
