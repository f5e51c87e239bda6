/*
 * Shows the watched domain names as a sortable table and runs the actions on them: check one or
 * all, edit, flip, remove with undo, export, add, and bulk import. refresh() loads rows and counts
 * from the store on a background thread, and WatchlistModel::set_rows merges them into the table
 * in place. WatchlistDelegate paints every cell, and ActionCell widgets, placed by
 * sync_action_cells, hold the real buttons of each row. Every click reaches action_clicked by the
 * row's domain name, not its index, because a refresh may reorder rows in between. Store work runs
 * through store_task, whose busy_ count keeps the busy cursor up until the last task settles;
 * refresh_generation_ keeps a late refresh from overwriting a newer one.
 */
#include "gui/pages/watchlist_page.hpp"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "core/domain_text.hpp"
#include "core/foundation/background_task.hpp"
#include "core/foundation/money.hpp"
#include "core/portfolio/add_with_estimate.hpp"
#include "core/portfolio/refresh.hpp"
#include "core/portfolio/watchlist.hpp"
#include "gui/app.hpp"
#include "gui/flow_layout.hpp"
#include "gui/pages/card_actions.hpp"
#include "gui/name_entry.hpp"
#include "gui/pages/card_actions.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/shell/toast.hpp"
#include "gui/tasks.hpp"
#include "gui/timings.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/bulk_dialog.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/widgets/flip_panel.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

using portfolio::Record;

// Height of a drawn row. The vertical header gives each row one pixel more, and the delegate
// leaves that bottom pixel out of the cell. With a 38 px cell, the 26 px buttons sit at cell.top +
// (38 - 26) / 2 = top + 6.
constexpr int ROW_HEIGHT = 38;
// Pixels left empty at the right of every cell. Each section width adds it, and each painted or
// hit-tested cell takes it off again.
constexpr int CELL_GAP = 2;
// How long a removal can be undone. Both the toast's lifetime and the timer that drops the undo
// entry use this value, passed through delay_ms.
constexpr int UNDO_MS = 8000;

// One table column: the translation key of its title and its width in pixels in the design.
struct Column {
    const char* key;
    int width;
};
// The order here must match enum Col, because the enum's values index this array and are the
// model's column numbers.
constexpr std::array<Column, 10> COLUMNS = {{{"watchlist.col_domain", 180},
                                             {"watchlist.col_availability", 85},
                                             {"watchlist.col_age", 100},
                                             {"watchlist.col_expiry", 90},
                                             {"watchlist.col_status", 80},
                                             {"watchlist.col_priority", 60},
                                             {"watchlist.col_tags", 100},
                                             {"watchlist.col_value", 70},
                                             {"watchlist.col_added", 80},
                                             {"watchlist.col_actions", 130}}};
// Column numbers shared by the model, the delegate, the header and fit_columns.
enum Col { DOMAIN, AVAILABILITY, AGE, EXPIRY, STATUS, PRIORITY, TAGS, VALUE, ADDED, ACTIONS };

// A record's text field as a QString. Every lookup of a row by domain name compares this value.
QString field(const Record& row, std::string_view column) {
    return QString::fromStdString(row.text(column));
}

QString or_dash(const QString& value) { return value.isEmpty() ? QStringLiteral("-") : value; }

// Maps an availability word to a theme colour token. Any other word, including an empty one, gets
// the muted text colour.
std::string_view availability_colour(const QString& availability) {
    if (availability == QLatin1String("available")) return theme::SUCCESS;
    if (availability == QLatin1String("registered")) return theme::DANGER;
    if (availability == QLatin1String("error") || availability == QLatin1String("unknown"))
        return theme::WARNING;
    return theme::TEXT_MUTED;
}

// "$12,500" through the money formatter, "-" for 0.
QString value_text(double value) {
    // An estimate of exactly 0 shows a dash rather than a formatted amount.
    if (value == 0.0) return QStringLiteral("-");
    return QString::fromStdString(money::format_whole_dollars(value));
}

// The first two non-empty tags of the record.
QStringList shown_tags(const Record& row) {
    // Only the first two comma-separated pieces are looked at, and each is trimmed. For example,
    // "seo, short, brand" gives "seo" and "short".
    QStringList out;
    const QStringList pieces = field(row, "tags").split(QLatin1Char(','));
    for (int i = 0; i < pieces.size() && i < 2; ++i) {
        const QString tag = pieces[i].trimmed();
        if (!tag.isEmpty()) out << tag;
    }
    return out;
}

// Only records whose status is owned or to_buy get a Flip button. This changes the row's button
// set, and so the ActionCell rebuilds its buttons when a status moves in or out of these two.
bool flips(const Record& row) {
    const QString status = field(row, "status");
    return status == QLatin1String("owned") || status == QLatin1String("to_buy");
}

// One clickable label of the Actions cell. rect is laid out left to right; painting and hit
// testing mirror it through from_reading_start for right-to-left reading.
struct ActionButton {
    QString action;  // "check", "edit", "flip" or "remove"
    QString label;
    std::string_view colour;
    QFont font;
    QRect rect;
};

// The row's action buttons inside the actions cell, left to right, 1 px apart.
std::vector<ActionButton> action_buttons(const Record& row, const QRect& cell) {
    // Buttons go in a fixed order: check, edit, flip (only when flips() holds), remove.
    std::vector<ActionButton> out;
    out.push_back({QStringLiteral("check"),
                   text("watchlist.check"),
                   theme::PRIMARY,
                   token_font(theme::FONT_SMALL),
                   {}});
    out.push_back({QStringLiteral("edit"),
                   text("watchlist.edit"),
                   theme::TEXT_PRIMARY,
                   token_font(theme::FONT_SMALL),
                   {}});
    if (flips(row)) {
        QFont flip_font(QStringLiteral("Segoe UI"));
        flip_font.setPointSize(9);
        out.push_back(
            {QStringLiteral("flip"), text("watchlist.flip"), theme::SUCCESS, flip_font, {}});
    }
    out.push_back({QStringLiteral("remove"),
                   text("watchlist.remove"),
                   theme::DANGER,
                   token_font(theme::FONT_SMALL),
                   {}});
    // x starts at the cell's left edge, and each button is 26 px tall, centred vertically in the
    // cell.
    int x = cell.left();
    const int top = cell.top() + (cell.height() - 26) / 2;
    // Design widths are check 45, edit 40, flip 35 and any other action 50. If every label fits,
    // the buttons span 0–44, 46–85, 87–121 and 123–172, so the last right() is 172.
    for (ActionButton& button : out) {
        const int design = button.action == QLatin1String("check")  ? 45
                           : button.action == QLatin1String("edit") ? 40
                           : button.action == QLatin1String("flip") ? 35
                                                                    : 50;
        // The design's widths, or wider where a language's text needs it.
        const int width =
            std::max(design, QFontMetrics(button.font).horizontalAdvance(button.label) + 6);
        button.rect = QRect(x, top, width, 26);
        x += width + 1;
    }
    return out;
}

// The design's width of a column, or wider where its title or a date needs it.
int column_width(int column) {
    int width = COLUMNS[static_cast<std::size_t>(column)].width;
    const QString title = text(COLUMNS[static_cast<std::size_t>(column)].key);
    width =
        std::max(width, QFontMetrics(token_font(theme::FONT_BODY_BOLD)).horizontalAdvance(title) +
                            2 * theme::PAD_XS + 4);
    if (column == EXPIRY || column == ADDED)
        width = std::max(width, QFontMetrics(token_font(theme::FONT_SMALL))
                                        .horizontalAdvance(QStringLiteral("0000-00-00")) +
                                    theme::PAD_XS + 4);
    // Measures a made-up owned record so that the widest button set, with Flip, is the one
    // measured. With design widths this gives max(130, 172 + 1) = 173.
    if (column == ACTIONS) {
        Record owned;
        owned.fields.emplace_back("status", std::string("owned"));
        const auto buttons = action_buttons(owned, QRect(0, 0, 1000, ROW_HEIGHT));
        width = std::max(width, buttons.back().rect.right() + 1);
    }
    return width;
}

}  // namespace

// Numbers and dates sort by this role: value and priority as numbers, dates as
// their ISO text, the rest as shown.
constexpr int SORT_ROLE = Qt::UserRole + 1;

// The shown records; the delegate draws every cell from them. A refresh changes
// the rows in place (rows removed, moved, inserted or changed are signalled as
// such), so the selection and the scroll position stay.
class WatchlistModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Sorts the incoming rows by the current header order first, so that the merged order matches
    // what sort() would give. Rows are then matched by domain name, and a row that did not change
    // emits nothing.
    void set_rows(std::vector<Record> rows) {
        sort_rows(rows);
        const auto name_of = [](const Record& row) { return row.text("domain"); };
        // Rows no longer listed go first.
        for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
            // Walks backwards so that removing row i leaves the indices of the rows not yet
            // visited unchanged.
            const std::string name = name_of(rows_[static_cast<std::size_t>(i)]);
            if (std::none_of(rows.begin(), rows.end(),
                             [&](const Record& row) { return name_of(row) == name; })) {
                beginRemoveRows({}, i, i);
                rows_.erase(rows_.begin() + i);
                endRemoveRows();
            }
        }
        // Then each listed row at its place: kept, moved up or inserted.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Positions before i are already settled, so the search starts at i. For example, old
            // [a, b, c] and new [c, a]: b is removed, leaving [a, c]; c is found at 1 and moved to
            // 0; then a is found in place.
            const std::string name = name_of(rows[i]);
            std::size_t at = i;
            while (at < rows_.size() && name_of(rows_[at]) != name) ++at;
            const int row = static_cast<int>(i);
            if (at == rows_.size()) {
                beginInsertRows({}, row, row);
                rows_.insert(rows_.begin() + row, std::move(rows[i]));
                endInsertRows();
                continue;
            }
            if (at != i) {
                // The found row is always at or below i, so this is a move up. The destination row
                // lies above the source, as beginMoveRows requires.
                beginMoveRows({}, static_cast<int>(at), static_cast<int>(at), {}, row);
                Record moved = std::move(rows_[at]);
                rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
                rows_.insert(rows_.begin() + row, std::move(moved));
                endMoveRows();
            }
            // Uses Record's own equality, so only a row whose contents differ is replaced. It is
            // then repainted across all its columns.
            if (!(rows_[i] == rows[i])) {
                rows_[i] = std::move(rows[i]);
                Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
            }
        }
    }
    const std::vector<Record>& rows() const { return rows_; }

    // A flat table: any valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(COLUMNS.size());
    }

    // An index past rows_ is not checked here; callers pass indexes of this model.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Record& row = rows_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
                return shown(row, index.column());
            case Qt::TextAlignmentRole:
                // Cells use the same alignment as the header titles, both taken from anchor().
                return QVariant::fromValue(anchor());
            case Qt::ToolTipRole:
                return tooltip(row, index.column());
            case Qt::AccessibleTextRole:
                return spoken(row, index.column());
            case Qt::AccessibleDescriptionRole:
                // How the row's actions are reached without a mouse.
                return index.column() == ACTIONS ? QVariant(text("a11y.row_keys")) : QVariant();
            // Sorting reads typed values through this role rather than the shown text, which for
            // priority is stars.
            case SORT_ROLE:
                return sort_value(row, index.column());
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 ||
            section >= static_cast<int>(COLUMNS.size()))
            return {};
        // The tooltip gives the whole title where a narrow page cuts it short.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return text(COLUMNS[static_cast<std::size_t>(section)].key);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(anchor());
        return {};
    }

    // A header click: sorts by the column's sort value (-1: the store's order,
    // highest priority first, from the next refresh on).
    void sort(int column, Qt::SortOrder order) override {
        // The Actions column, and -1 when the header's indicator is cleared, both mean no sorting.
        // The current rows stay where they are, and the next refresh brings the store's priority
        // order.
        sort_column_ = column == ACTIONS ? -1 : column;
        sort_order_ = order;
        if (sort_column_ < 0) return;
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Names are recorded before sorting, so each persistent index (the selection, the current
        // row) can be sent to where its row went.
        std::vector<std::string> before;
        for (const Record& row : rows_) before.push_back(row.text("domain"));
        sort_rows(rows_);
        const QModelIndexList kept = persistentIndexList();
        QModelIndexList moved;
        for (const QModelIndex& old : kept) {
            const std::string& name = before[static_cast<std::size_t>(old.row())];
            const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Record& row) {
                return row.text("domain") == name;
            });
            moved << index(static_cast<int>(found - rows_.begin()), old.column());
        }
        changePersistentIndexList(kept, moved);
        // Views repaint and keep the selection on the same name after the reorder.
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    static QString shown(const Record& row, int column) {
        switch (column) {
            case DOMAIN:
                return field(row, "domain");
            case AVAILABILITY:
                return or_dash(availability_text(field(row, "availability")));
            case AGE:
                return or_dash(stored_age_text(field(row, "domain_age")));
            case EXPIRY:
                return or_dash(field(row, "expiry_date"));
            case STATUS:
                return status_label(field(row, "status"));
            case PRIORITY:
                // Stars are 6 minus the priority, clamped to 0..5. Priority 1 gives 5 stars,
                // priority 4 gives 2, and 0 or less still gives 5.
                return QString(
                    static_cast<int>(std::clamp<std::int64_t>(6 - row.integer("priority"), 0, 5)),
                    QLatin1Char('*'));
            case TAGS:
                // The tags are split twice, once for the emptiness test and once for the join; the
                // result is the same both times.
                return shown_tags(row).isEmpty() ? QStringLiteral("-")
                                                 : shown_tags(row).join(QStringLiteral(", "));
            case VALUE:
                return value_text(row.real("estimated_value"));
            case ADDED:
                // Keeps the leading ten characters, the length of a YYYY-MM-DD date at the start
                // of the stored value.
                return field(row, "added_at").left(10);
            default:
                return {};
        }
    }

    // What a screen reader says for a cell whose look says it otherwise: the
    // priority's stars as "Priority 4 of 5", the actions by their names.
    static QVariant spoken(const Record& row, int column) {
        switch (column) {
            case PRIORITY:
                // The count is the length of the star string. For example, priority 2 is shown as
                // 4 stars, so the text reads with count 4.
                return filled_text("a11y.priority",
                                   {{"count", QString::number(shown(row, PRIORITY).size())}});
            case ACTIONS: {
                QStringList names;
                // An empty rect is enough here, because only the labels are read.
                for (const ActionButton& button : action_buttons(row, {})) names << button.label;
                return names.join(list_separator());
            }
            default:
                return shown(row, column);
        }
    }

    // The whole text where a cell may cut it short: every tag, the notes under the name.
    static QVariant tooltip(const Record& row, int column) {
        // For the domain column, notes are added on a second line only when there are any.
        switch (column) {
            case DOMAIN: {
                const QString notes = field(row, "notes");
                return notes.isEmpty() ? field(row, "domain")
                                       : field(row, "domain") + QLatin1Char('\n') + notes;
            }
            case TAGS:
                return field(row, "tags");
            case ACTIONS:
                return {};
            default:
                return shown(row, column);
        }
    }

    // Dates compare as text, which orders ISO dates correctly. Other columns compare their
    // lowercased shown text, so case does not affect the order.
    static QVariant sort_value(const Record& row, int column) {
        switch (column) {
            case PRIORITY:
                return static_cast<qlonglong>(row.integer("priority"));
            case VALUE:
                return row.real("estimated_value");
            case EXPIRY:
                return field(row, "expiry_date");
            case ADDED:
                return field(row, "added_at");
            default:
                return shown(row, column).toLower();
        }
    }

    // Whether `a` goes before `b` in the chosen order; priority 1 is the highest.
    bool before(const Record& a, const Record& b) const {
        // Equal values give neither less nor more, so the comparison is false and stable_sort
        // keeps their earlier order.
        const QVariant left = sort_value(a, sort_column_), right = sort_value(b, sort_column_);
        bool less = false, more = false;
        // Priority compares in reverse because fewer stars means a larger number. Ascending with
        // priorities 1 and 3 puts 3 (three stars) before 1 (five stars).
        if (sort_column_ == PRIORITY) {
            less = left.toLongLong() > right.toLongLong();
            more = left.toLongLong() < right.toLongLong();
        } else if (sort_column_ == VALUE) {
            less = left.toDouble() < right.toDouble();
            more = left.toDouble() > right.toDouble();
        } else {
            const int order = QString::compare(left.toString(), right.toString());
            less = order < 0;
            more = order > 0;
        }
        // Ascending uses less and descending uses more, never the negation of less, so equal
        // values stay unordered in both directions.
        return sort_order_ == Qt::AscendingOrder ? less : more;
    }

    void sort_rows(std::vector<Record>& rows) const {
        // With no sort column, rows keep the order the store returned them in.
        if (sort_column_ < 0) return;
        std::stable_sort(rows.begin(), rows.end(),
                         [this](const Record& a, const Record& b) { return before(a, b); });
    }

    // Records in the order shown. The delegate, the action cells and the page index into this
    // vector directly.
    std::vector<Record> rows_;
    // -1 means no header sort; otherwise one of the Col values other than ACTIONS.
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

namespace {

// Draws a whole row's cells (backgrounds, coloured texts, tag chips, action
// buttons) and turns clicks on the action buttons into page actions.
class WatchlistDelegate : public QStyledItemDelegate {
public:
    // on_action receives the row's domain name and an action word: check, edit, flip or remove.
    WatchlistDelegate(WatchlistModel* model,
                      std::function<void(const QString&, const QString&)> on_action,
                      QObject* parent)
        : QStyledItemDelegate(parent), model_(model), on_action_(std::move(on_action)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Reads the record straight from the model by row number, so the index must belong to
        // model_.
        const Record& row = model_->rows()[static_cast<std::size_t>(index.row())];
        painter->save();
        // Each value in its own direction (a name stays "example.com", an amount "$1,200"),
        // anchored at the start of the reading direction.
        painter->setLayoutDirection(Qt::LayoutDirectionAuto);
        // Even rows get the card colour and odd rows the darkest one, giving alternating stripes.
        painter->fillRect(option.rect,
                          colour(index.row() % 2 == 0 ? theme::BG_CARD : theme::BG_DARKEST));
        // A focused or selected row gets a one-pixel focus-coloured line along its top and another
        // one pixel above its bottom.
        if (option.state & QStyle::State_HasFocus || (option.state & QStyle::State_Selected)) {
            // The keyboard's row: a line above and below it.
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1),
                              colour(theme::BORDER_FOCUS));
            painter->fillRect(
                QRect(option.rect.left(), option.rect.bottom() - 1, option.rect.width(), 1),
                colour(theme::BORDER_FOCUS));
        }
        // The drawing area drops the gap on the right and the last pixel at the bottom, so the
        // stripe colour shows between columns.
        const QRect cell = option.rect.adjusted(0, 0, -CELL_GAP, -1);
        const QString shown = index.data().toString();
        switch (index.column()) {
            case TAGS:
                paint_tags(painter, row, cell);
                break;
            case ACTIONS:
                // The cell's buttons draw themselves where the view holds them.
                if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
                    view == nullptr || view->indexWidget(index) == nullptr)
                    paint_actions(painter, row, cell);
                break;
            default: {
                const auto [font, tone] = look(index.column(), shown);
                painter->setFont(font);
                painter->setPen(colour(tone));
                // Text is indented by PAD_XS and elided at the right to fit what is left of the
                // cell; the cell's tooltip holds the full text.
                painter->drawText(
                    cell.adjusted(theme::PAD_XS, 0, 0, 0),
                    static_cast<int>(index.data(Qt::TextAlignmentRole).value<Qt::Alignment>()),
                    QFontMetrics(font).elidedText(shown, Qt::ElideRight,
                                                  cell.width() - theme::PAD_XS));
            }
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        // Design width plus the gap. The header's section sizes, set by fit_columns, decide the
        // real width.
        return {COLUMNS[static_cast<std::size_t>(index.column())].width + CELL_GAP, ROW_HEIGHT};
    }

    // Handles only left-button releases on the Actions cell, and only when they hit a painted
    // button. Everything else goes on to the view.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease || index.column() != ACTIONS) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const Record& row = model_->rows()[static_cast<std::size_t>(index.row())];
        for (const ActionButton& button :
             action_buttons(row, option.rect.adjusted(0, 0, -CELL_GAP, -1))) {
            // Hit tests against the same mirrored rect that paint_actions drew, so right-to-left
            // layouts click what they show.
            if (from_reading_start(button.rect, option.rect.adjusted(0, 0, -CELL_GAP, -1))
                    .contains(mouse->position().toPoint())) {
                // After the event, by name: the action may change the rows.
                QTimer::singleShot(0, this, [this, name = field(row, "domain"), a = button.action] {
                    on_action_(name, a);
                });
                // Returning true consumes the release, so the click does not also change the
                // selection through the default handling.
                return true;
            }
        }
        return false;
    }

private:
    // Font and colour token for a plain text cell. Availability is coloured by its shown word
    // through availability_colour.
    static std::pair<QFont, std::string_view> look(int column, const QString& shown) {
        switch (column) {
            case DOMAIN:
                return {token_font(theme::FONT_BODY), theme::TEXT_PRIMARY};
            case AVAILABILITY:
                return {token_font(theme::FONT_SMALL), availability_colour(shown)};
            case PRIORITY:
                return {token_font(theme::FONT_BODY), theme::PRIMARY};
            case VALUE:
                return {token_font(theme::FONT_SMALL), theme::TEXT_PRIMARY};
            case ADDED:
                return {token_font(theme::FONT_SMALL), theme::TEXT_MUTED};
            default:
                return {token_font(theme::FONT_SMALL), theme::TEXT_SECONDARY};
        }
    }

    // Draws up to two tag chips. With no tags it draws a muted dash instead, like the other empty
    // cells.
    static void paint_tags(QPainter* painter, const Record& row, const QRect& cell) {
        const QStringList tags = shown_tags(row);
        if (tags.isEmpty()) {
            painter->setFont(token_font(theme::FONT_SMALL));
            painter->setPen(colour(theme::TEXT_MUTED));
            painter->drawText(cell.adjusted(theme::PAD_XS, 0, 0, 0), anchor(), QStringLiteral("-"));
            return;
        }
        QFont chip_font(QStringLiteral("Segoe UI"));
        chip_font.setPointSize(9);
        const QFontMetrics metrics(chip_font);
        painter->setFont(chip_font);
        painter->setRenderHint(QPainter::Antialiasing);
        // Clipping to the cell hides any chip that runs past the column's edge when the column is
        // narrow.
        painter->setClipRect(cell);
        int x = cell.left();
        for (const QString& tag : tags) {
            const QString label = QLatin1Char(' ') + tag + QLatin1Char(' ');
            const QRect chip(x, cell.center().y() - metrics.height() / 2 - 1,
                             metrics.horizontalAdvance(label) + 4, metrics.height() + 2);
            const std::string tone = _hex_with_alpha(_get_tag_color(tag.toStdString()), 0.25);
            // The first tag where the line starts (at the right in Arabic).
            const QRect shown = from_reading_start(chip, cell);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(QString::fromStdString(tone)));
            painter->drawRoundedRect(shown, 3, 3);
            painter->setPen(colour(theme::TEXT_PRIMARY));
            painter->drawText(shown, Qt::AlignCenter, label);
            // The next chip starts at chip.right() + 2, which leaves a one-pixel gap after this
            // one.
            x = chip.right() + 2;
        }
    }

    // Paints only the labels, as links; the look matches the transparent buttons that ActionCell
    // creates.
    static void paint_actions(QPainter* painter, const Record& row, const QRect& cell) {
        for (const ActionButton& button : action_buttons(row, cell)) {
            painter->setFont(button.font);
            painter->setPen(colour(button.colour));
            painter->drawText(from_reading_start(button.rect, cell), Qt::AlignCenter, button.label);
        }
    }

    // Not owned. The page creates both the model and the delegate and gives them the same
    // lifetime.
    WatchlistModel* model_;
    std::function<void(const QString&, const QString&)> on_action_;
};

// The Actions cell of a row as real buttons, drawn as the links of the design
// at the same places; each is named with its row's name ("Remove example.com").
class ActionCell : public QWidget {
public:
    // Transparent, so the delegate's striped background and focus lines show through behind the
    // buttons.
    ActionCell(QWidget* parent, std::function<void(const QString&, const QString&)> on_action)
        : QWidget(parent), on_action_(std::move(on_action)) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }

    // The record is copied, so a click reads the name held at click time. After a refresh, a cell
    // given another row reports that row's name.
    void show_record(const Record& row) {
        row_ = row;
        const auto wanted = action_buttons(row_, rect());
        QStringList actions;
        for (const ActionButton& button : wanted) actions << button.action;
        // Buttons are rebuilt only when the set of actions changes, for example when Flip appears
        // for an owned name. Otherwise the existing buttons stay, and so does keyboard focus.
        if (actions != actions_) {
            qDeleteAll(buttons_);
            buttons_.clear();
            actions_ = actions;
            for (const ActionButton& look : wanted) {
                auto* button = new QPushButton(look.label, this);
                button->setFont(look.font);
                button->setCursor(Qt::PointingHandCursor);
                // Tab reaches each button, which is how the keyboard gets from the table into a
                // row's actions.
                button->setFocusPolicy(Qt::TabFocus);
                style_only(
                    button,
                    QStringLiteral("background: transparent; border: none; padding: 0; color: %1;")
                        .arg(qs(look.colour)));
                connect(button, &QPushButton::clicked, this, [this, action = look.action] {
                    // After the click, by name: the action may change the rows.
                    QTimer::singleShot(0, this, [this, name = field(row_, "domain"), action] {
                        on_action_(name, action);
                    });
                });
                button->show();
                buttons_.push_back(button);
            }
        }
        const QString name = isolated(field(row_, "domain"));
        // Accessible names are set again on every call, even when the buttons are kept, so they
        // always name the current row's domain.
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            static constexpr std::pair<const char*, const char*> NAMES[] = {
                {"check", "a11y.check_domain"},
                {"edit", "a11y.edit_domain"},
                {"flip", "a11y.flip_domain"},
                {"remove", "a11y.remove_domain"}};
            for (const auto& [action, key] : NAMES)
                if (actions_[static_cast<qsizetype>(i)] == QLatin1String(action))
                    buttons_[i]->setAccessibleName(filled_text(key, {{"domain", name}}));
        }
        // Positions the buttons now, because a rebuilt or reused cell may already have its final
        // size.
        place();
    }

    const std::vector<QPushButton*>& buttons() const { return buttons_; }

protected:
    // The view resizes index widgets when column widths change, and the buttons follow here.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place() {
        // Uses the same reduced rect as the delegate, so the real buttons cover the spots where
        // painted ones would be.
        const auto wanted = action_buttons(row_, rect().adjusted(0, 0, -CELL_GAP, -1));
        for (std::size_t i = 0; i < buttons_.size() && i < wanted.size(); ++i)
            buttons_[i]->setGeometry(wanted[i].rect);
    }

    std::function<void(const QString&, const QString&)> on_action_;
    Record row_;
    QStringList actions_;
    std::vector<QPushButton*> buttons_;
};

// Height is fixed at 34 px. The minimum width is the larger of the design width and the label plus
// PAD_MD on each side.
QPushButton* control_button(const QString& label, ButtonKind kind, const theme::Font& font,
                            int width, QWidget* parent) {
    QPushButton* button = make_button(label, kind, font, parent);
    // The design's widths, or wider where a language's text needs it.
    button->setMinimumWidth(std::max(
        width, QFontMetrics(token_font(font)).horizontalAdvance(label) + 2 * theme::PAD_MD));
    button->setFixedHeight(34);
    button->setAccessibleName(label);
    return button;
}

// Each background run builds its own checker from a copy of the options, so no checker is shared
// across threads.
std::shared_ptr<checker::DomainChecker> make_checker(const checker::CheckerOptions& options) {
    return std::make_shared<checker::DomainChecker>(options);
}

portfolio::Lookup lookup_through(std::shared_ptr<checker::DomainChecker> checker,
                                 CancelToken token) {
    // The lambda holds the shared checker, keeping it alive as long as the refresher keeps the
    // lookup. Passing the run's token lets Stop cut a lookup short.
    return [checker = std::move(checker), token](const std::string& name) {
        return checker->check_single(name, token);
    };
}

// What a background refresh hands to the GUI thread: the rows to show and the counts for the stats
// line.
struct Loaded {
    std::vector<Record> rows;
    portfolio::WatchlistStats stats;
};

QString stats_line(const portfolio::WatchlistStats& stats) {
    // Parts are joined with two spaces, a bar and two spaces: the total, one part per status, and
    // the average value only when it is above zero.
    QStringList parts{filled_text("watchlist.total", {{"count", QString::number(stats.total)}})};
    for (const auto& [status, count] : stats.by_status)
        parts << QStringLiteral("%1: %2")
                     .arg(status_label(QString::fromStdString(status)))
                     .arg(count);
    if (stats.avg_estimated_value > 0)
        parts << filled_text("watchlist.avg_value",
                             {{"value", isolated(QString::fromStdString(money::format_whole_dollars(
                                            stats.avg_estimated_value)))}});
    return parts.join(QStringLiteral("  |  "));
}

}  // namespace

WatchlistPage::WatchlistPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("watchlist"), text("sidebar.watchlist")) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_LG, theme::PAD_XL, theme::PAD_LG);
    column->setSpacing(0);

    QLabel* title =
        make_label(text("watchlist.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this);
    title->setAlignment(anchor() | Qt::AlignVCenter);
    column->addWidget(title);
    column->addSpacing(theme::PAD_MD);

    // The controls: the filters, then the buttons; on one line where the page is
    // wide enough, else the buttons go on a line of their own.
    auto* controls_widget = new QWidget(this);
    // The layout's direction is switched by resizeEvent: side by side when both rows fit, stacked
    // otherwise.
    controls_ = new QBoxLayout(QBoxLayout::LeftToRight, controls_widget);
    controls_->setContentsMargins(0, 0, 0, 0);
    controls_->setSpacing(theme::PAD_SM);
    filters_row_ = new QWidget(controls_widget);
    auto* filters = new QHBoxLayout(filters_row_);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(theme::PAD_SM);
    search_ = new QLineEdit(filters_row_);
    search_->setPlaceholderText(text("watchlist.search"));
    search_->setAccessibleName(text("a11y.search_watchlist"));
    search_->setAccessibleDescription(text("watchlist.search"));
    search_->setFont(token_font(theme::FONT_BODY));
    search_->setFixedSize(200, 36);
    connect(search_, &QLineEdit::returnPressed, this, &WatchlistPage::refresh);
    filters->addWidget(search_);
    QLabel* status_caption = make_label(text("watchlist.status"), theme::FONT_SMALL,
                                        theme::TEXT_SECONDARY, filters_row_);
    filters->addWidget(status_caption);
    status_ = new QComboBox(filters_row_);
    status_caption->setBuddy(status_);
    // The statuses by their labels; the stored code rides along as the item's data.
    status_->addItem(text("watchlist.status_all"), QString());
    for (std::string_view status : portfolio::VALID_STATUSES)
        status_->addItem(status_label(qs(status)), qs(status));
    status_->setFont(token_font(theme::FONT_SMALL));
    status_->setFixedHeight(32);
    status_->setMinimumWidth(100);
    status_->setAccessibleName(text("watchlist.status"));
    // activated fires only on a user's pick, so setting the combo from code starts no refresh.
    connect(status_, &QComboBox::activated, this, [this] { refresh(); });
    filters->addWidget(status_);
    filters->addStretch(1);
    controls_->addWidget(filters_row_);
    controls_->addSpacing(theme::PAD_MD - theme::PAD_SM);

    buttons_row_ = new QWidget(controls_widget);
    // The buttons wrap onto a second line where even a line of their own is too narrow.
    auto* buttons = new FlowLayout(buttons_row_, theme::PAD_SM);
    QPushButton* add = control_button(text("watchlist.add_domain"), ButtonKind::primary,
                                      theme::FONT_BODY_BOLD, 120, buttons_row_);
    connect(add, &QPushButton::clicked, this, [this] { open_add_dialog(); });
    check_all_ = control_button(text("watchlist.check_all"), ButtonKind::plain, theme::FONT_SMALL,
                                90, buttons_row_);
    // The button turns into Stop while Check All runs; Escape stops it too.
    run_ = new RunControl(check_all_, this, text("watchlist.check_all"));
    connect(run_, &RunControl::start_requested, this, &WatchlistPage::check_all);
    QPushButton* csv = control_button(text("watchlist.export_csv"), ButtonKind::quiet,
                                      theme::FONT_SMALL, 90, buttons_row_);
    connect(csv, &QPushButton::clicked, this, [this] { export_list(false); });
    QPushButton* json = control_button(text("watchlist.export_json"), ButtonKind::quiet,
                                       theme::FONT_SMALL, 90, buttons_row_);
    connect(json, &QPushButton::clicked, this, [this] { export_list(true); });
    QPushButton* again = control_button(text("watchlist.refresh"), ButtonKind::quiet,
                                        theme::FONT_SMALL, 80, buttons_row_);
    connect(again, &QPushButton::clicked, this, &WatchlistPage::refresh);
    QPushButton* bulk = control_button(text("bulk.import_appraise"), ButtonKind::plain,
                                       theme::FONT_SMALL, 140, buttons_row_);
    connect(bulk, &QPushButton::clicked, this, &WatchlistPage::open_bulk);
    for (QPushButton* button : {add, check_all_, csv, json, again, bulk}) {
        // The quiet look's text is TEXT_SECONDARY; these buttons read in TEXT_PRIMARY.
        if (button != add)
            style_only(button, QStringLiteral("color: %1;").arg(qs(theme::TEXT_PRIMARY)));
        buttons->addWidget(button);
    }
    // Stretch 1 gives the buttons row the spare width, which the flow layout can wrap within.
    controls_->addWidget(buttons_row_, 1);
    column->addWidget(controls_widget);
    column->addSpacing(theme::PAD_MD);

    stats_ = make_label(QString(), theme::FONT_SMALL, theme::TEXT_SECONDARY, this);
    stats_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stats_->setWordWrap(true);  // the counts of every status may be longer than the page is wide
    column->addWidget(stats_);
    column->addSpacing(theme::PAD_SM);

    model_ = new WatchlistModel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    // The delegate reports a name, and this looks it up again in the current rows. A name no
    // longer shown, removed or filtered out meanwhile, does nothing.
    table_->setItemDelegate(new WatchlistDelegate(
        model_,
        [this](const QString& name, const QString& action) {
            const auto& rows = model_->rows();
            const auto found = std::find_if(rows.begin(), rows.end(), [&](const Record& row) {
                return field(row, "domain") == name;
            });
            if (found != rows.end()) action_clicked(static_cast<int>(found - rows.begin()), action);
        },
        table_));
    table_->setShowGrid(false);
    // The keyboard moves a row highlight; Enter checks that name, F2 edits it,
    // Delete removes it; a double click edits.
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::StrongFocus);
    // The arrows move between rows; Tab goes on to the rows' buttons.
    table_->setTabKeyNavigation(false);
    // The table's own filter catches Enter, F2 and Delete. The viewport's filter sees resizes and
    // refits the columns.
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    // Double clicks on the Actions column are left to its buttons; elsewhere they open the editor.
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() != ACTIONS) action_clicked(index.row(), QStringLiteral("edit"));
    });
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setMouseTracking(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row's section is ROW_HEIGHT + 1 high. The delegate's cell leaves out that last pixel.
    table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT + 1);
    QHeaderView* header = table_->horizontalHeader();
    header->setFixedHeight(36);
    header->setFont(token_font(theme::FONT_BODY_BOLD));
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Clicking a title sorts by it (numbers as numbers, dates as dates); a third
    // click goes back to the store's order.
    header->setSortIndicatorClearable(true);
    // No column is marked at first. setSortingEnabled below sorts by the indicator's section,
    // which is -1, so the model keeps the store's order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setDefaultAlignment(anchor());
    header->setHighlightSections(false);
    // Starting widths before the viewport's first resize calls fit_columns.
    for (std::size_t i = 0; i < COLUMNS.size(); ++i)
        header->resizeSection(static_cast<int>(i), column_width(static_cast<int>(i)) + CELL_GAP);
    header->setStretchLastSection(false);
    table_->setSortingEnabled(true);
    table_->setAccessibleName(text("watchlist.title"));
    style_only(
        table_,
        QStringLiteral("background: %1; border: none; border-radius: 0;")
            .arg(qs(theme::BG_DARKEST)),
        QStringLiteral("#self QHeaderView::section { background: %1; color: %2; border: none; "
                       "padding-left: %3px; }\n#self QHeaderView { background: %1; }")
            .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_PRIMARY))
            .arg(theme::PAD_XS));
    column->addWidget(table_, 1);

    // The empty list's message stands at the top of the table's body, above
    // any scroll bar.
    empty_ = make_label(text("watchlist.no_domains"), theme::FONT_BODY, theme::TEXT_MUTED,
                        table_->viewport());
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, theme::PAD_XL, 0, theme::PAD_XL);
    empty_->hide();

    // Only active while focus is within the page. The slot's empty name makes undo_remove use the
    // last removed name.
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, [this] { undo_remove(); });
}

QWidget* WatchlistPage::main_entry() { return search_; }

// True from the moment the names start loading until the run ends, so a second start in between is
// ignored.
bool WatchlistPage::checking_all() const { return listing_names_ || run_->running(); }

bool WatchlistPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = table_->currentIndex().row();
        // Each key acts on the current row and only when there is one. The filter consumes the key
        // so the table does not act on it too.
        if (row >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            action_clicked(row, QStringLiteral("check"));
            return true;
        }
        if (row >= 0 && key == Qt::Key_F2) {
            action_clicked(row, QStringLiteral("edit"));
            return true;
        }
        if (row >= 0 && key == Qt::Key_Delete) {
            action_clicked(row, QStringLiteral("remove"));
            return true;
        }
    }
    if (watched == table_->viewport() && event->type() == QEvent::Resize) fit_columns();
    return BasePage::eventFilter(watched, event);
}

void WatchlistPage::resizeEvent(QResizeEvent* event) {
    BasePage::resizeEvent(event);
    // room is the page width less the side margins. needed is both rows' preferred widths plus the
    // PAD_MD gap. For example, 400 + 600 + PAD_MD against a room of 900 stacks them.
    const int room = width() - 2 * theme::PAD_XL;
    const int needed =
        filters_row_->sizeHint().width() + buttons_row_->sizeHint().width() + theme::PAD_MD;
    controls_->setDirection(needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void WatchlistPage::fit_columns() {
    // Each column asks for the design's width (or what its title, a date or the
    // buttons need); the domain column takes the room left over. Where the page
    // is narrower than all of them, the text columns give up room in proportion:
    // first down to what both their titles and their shorter cells need (a name
    // keeps room for about 14 characters, always), then down to the lesser of
    // the two, titles cut short having the whole title as tooltip. Cells cut short show their whole
    // text as tooltip. So Actions stays in view.
    const int room = table_->viewport()->width();
    using Widths = std::array<int, COLUMNS.size()>;
    Widths wanted{}, titled{}, least{};
    const QFontMetrics title_metrics(token_font(theme::FONT_BODY_BOLD));
    const QFontMetrics body(token_font(theme::FONT_BODY)), small(token_font(theme::FONT_SMALL));
    // The padding each measured text needs: the left indent, 2 px, and the cell gap.
    const int padding = theme::PAD_XS + 2 + CELL_GAP;
    for (std::size_t i = 0; i < COLUMNS.size(); ++i) {
        const int column = static_cast<int>(i);
        wanted[i] = column_width(column) + CELL_GAP;
        // Actions and the two date columns never shrink, because both their floors equal what they
        // ask for.
        const bool fixed = column == ACTIONS || column == EXPIRY || column == ADDED;
        if (fixed) {
            titled[i] = least[i] = wanted[i];
            continue;
        }
        // The first floor starts as what the title needs, but never more than the column asks for.
        titled[i] =
            std::min(wanted[i], title_metrics.horizontalAdvance(text(COLUMNS[i].key)) + padding);
        int cells =
            small.horizontalAdvance(QStringLiteral("registered")) + padding;  // the shorter texts
        if (column == DOMAIN) {
            cells = body.horizontalAdvance(QStringLiteral("nameforty.com")) + padding;
            titled[i] = std::min(wanted[i], std::max(titled[i], cells));
        }
        if (column == PRIORITY) cells = body.horizontalAdvance(QStringLiteral("*****")) + padding;
        // The second floor is the smaller of the title's and the cells' needs; below it a title or
        // its cells are cut short.
        least[i] = std::min(titled[i], cells);
        // The first give stops at whichever of the title and the cells needs more;
        // a name never gives more than that.
        titled[i] = std::min(wanted[i], std::max(titled[i], cells));
        // The domain column's two floors are equal, so the second stage takes nothing more from
        // it.
        if (column == DOMAIN) least[i] = titled[i];
    }
    // Takes `excess` off `widths` in proportion to what each can give down to `floor`.
    const auto shrink = [](Widths& widths, const Widths& floor, int excess) {
        int slack = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) slack += widths[i] - floor[i];
        // Returns the excess untouched when nothing can give. The caller passes what is left on to
        // the next stage.
        if (slack <= 0 || excess <= 0) return excess;
        const int taken_all = std::min(excess, slack);
        int taken = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            // Each column gives in proportion to its own room above the floor. For example, widths
            // [100, 50] with floors [60, 50] and an excess of 30 give 30 * 40 / 40 = 30 from the
            // first and 0 from the second.
            const int give = static_cast<int>(static_cast<long long>(taken_all) *
                                              (widths[i] - floor[i]) / slack);
            widths[i] -= give;
            taken += give;
        }
        // What rounding left over comes off the widest that can still give.
        for (std::size_t i = 0; i < widths.size() && taken < taken_all; ++i) {
            const int give = std::min(widths[i] - floor[i], taken_all - taken);
            widths[i] -= give;
            taken += give;
        }
        return excess - taken;
    };
    Widths widths = wanted;
    int total = 0;
    for (int width : wanted) total += width;
    if (total <= room) {
        // All spare width goes to the domain column. A room of 1000 against a total of 900 makes
        // it 100 px wider.
        widths[DOMAIN] += room - total;
    } else {
        // First shrinks toward the titled floors, then sends whatever is still too much toward the
        // least floors. Anything left over after that makes the table wider than its viewport, and
        // it scrolls sideways.
        shrink(widths, least, shrink(widths, titled, total - room));
    }
    QHeaderView* header = table_->horizontalHeader();
    for (std::size_t i = 0; i < COLUMNS.size(); ++i)
        header->resizeSection(static_cast<int>(i), widths[i]);
    // The empty-list label spans the viewport's full width at its top, at the height it asks for.
    empty_->setGeometry(0, 0, room, empty_->sizeHint().height());
}

const std::vector<Record>& WatchlistPage::shown() const { return model_->rows(); }

// The list is reloaded each time the page is shown, so changes made elsewhere appear.
void WatchlistPage::on_enter() { refresh(); }

template <class Work, class Done>
void WatchlistPage::store_task(Work work, Done done,
                               std::function<void(const std::string&)> failed) {
    // busy_ counts store tasks in flight. The cursor switches on the first task and goes back only
    // when the count returns to 0, so overlapping tasks keep it up.
    if (++busy_ == 1) setCursor(Qt::BusyCursor);
    // Holds a QPointer, so a result arriving after the page is gone touches nothing.
    auto settle = [page = QPointer<WatchlistPage>(this)] {
        if (page && --page->busy_ == 0) page->unsetCursor();
    };
    run_in_background(
        this, std::move(work),
        [settle, done = std::move(done)](auto result) mutable {
            settle();
            done(std::move(result));
        },
        [this, settle, failed = std::move(failed)](const std::string& message) {
            settle();
            // Every failure goes to the status bar first; the caller's optional failed handler
            // then runs after it.
            report_error(message);
            if (failed) failed(message);
        });
}

void WatchlistPage::report_error(const std::string& message) {
    app->status_bar->set_status(
        filled_text("watchlist.error",
                    {{"message", in_own_direction(QString::fromStdString(message))}}),
        QStringLiteral("error"));
}

void WatchlistPage::refresh() {
    // A non-empty search takes precedence: the status filter is ignored while text is entered.
    const std::string search = search_->text().trimmed().toStdString();
    const QString choice = status_->currentData().toString();
    std::optional<std::string> status;
    if (!choice.isEmpty()) status = choice.toStdString();
    // Each call takes a new number. Only the result of the latest call may change the table.
    const int generation = ++refresh_generation_;
    if (++busy_ == 1) setCursor(Qt::BusyCursor);
    auto settle = [this] {
        if (--busy_ == 0) unsetCursor();
    };
    run_in_background(
        this,
        [search, status](const BackgroundTask&) {
            portfolio::WatchlistManager store;
            Loaded loaded;
            if (!search.empty()) {
                loaded.rows = store.search_domains(search);
            } else {
                // Without a search, the store returns the names by priority, which is the order
                // shown until a header sort applies.
                loaded.rows = store.list_domains({.status = status, .sort_by = "priority"});
            }
            loaded.stats = store.get_stats();
            store.close();
            return loaded;
        },
        [this, generation, settle](Loaded loaded) {
            settle();
            // Every finished load is counted here, whether or not its rows are shown.
            ++refreshes_done_;
            // The table shows the last refresh asked for.
            if (generation != refresh_generation_) return;
            stats_->setText(stats_line(loaded.stats));
            // The empty-list label is set before the rows arrive, so it matches the rows being
            // shown.
            empty_->setVisible(loaded.rows.empty());
            model_->set_rows(std::move(loaded.rows));
            // Runs after set_rows because inserted rows have no ActionCell yet, and every existing
            // cell must show its row's current record.
            sync_action_cells();
        },
        [this, generation, settle](const std::string& message) {
            settle();
            ++refreshes_done_;
            if (generation != refresh_generation_) return;
            app->status_bar->set_status(
                filled_text("watchlist.load_error", {{"message", in_own_direction(QString::fromStdString(message))}}),
                QStringLiteral("error"));
        });
}

void WatchlistPage::sync_action_cells() {
    // Resolves the name again at click time, as the delegate's callback does, since the rows may
    // have changed meanwhile.
    const auto act = [this](const QString& name, const QString& action) {
        const auto& rows = model_->rows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const Record& row) {
            return field(row, "domain") == name;
        });
        if (found != rows.end()) action_clicked(static_cast<int>(found - rows.begin()), action);
    };
    const auto& rows = model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QModelIndex index = model_->index(static_cast<int>(i), ACTIONS);
        // Rows that already have a cell keep it. Only rows without one get a new ActionCell.
        auto* cell = dynamic_cast<ActionCell*>(table_->indexWidget(index));
        if (cell == nullptr) {
            cell = new ActionCell(table_->viewport(), act);
            table_->setIndexWidget(index, cell);
        }
        cell->show_record(rows[i]);
    }
}

void WatchlistPage::action_clicked(int row, const QString& action) {
    // An out-of-range row does nothing, so keys on a stale index are ignored.
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) return;
    const Record& record = model_->rows()[static_cast<std::size_t>(row)];
    const QString name = field(record, "domain");
    // An action word outside the four known ones is ignored.
    if (action == QLatin1String("check"))
        check_one(name);
    else if (action == QLatin1String("edit"))
        open_edit_dialog(name);
    else if (action == QLatin1String("flip"))
        open_flip(name, record.real("estimated_value"));
    else if (action == QLatin1String("remove"))
        remove(name);
}

void WatchlistPage::check_one(const QString& name) {
    app->status_bar->set_status(filled_text("watchlist.checking", {{"domain", isolated(name)}}),
                                QStringLiteral("active"));
    using Outcome = portfolio::WatchlistRefresher::Outcome;
    // Runs outside store_task, so a single check shows no busy cursor. A failure reports its
    // message without reloading the list.
    run_in_background(
        this,
        [name = name.toStdString(), options = checker_options_](const BackgroundTask& task) {
            return portfolio::WatchlistRefresher(
                       std::nullopt, {}, lookup_through(make_checker(options), task.token()))
                .refresh(name);
        },
        [this, name](Outcome outcome) {
            switch (outcome) {
                case Outcome::refreshed:
                    app->status_bar->set_status(
                        filled_text("watchlist.updated", {{"domain", isolated(name)}}),
                        QStringLiteral("success"));
                    break;
                case Outcome::not_stored:
                    // Another window (or the terminal) removed it meanwhile.
                    app->status_bar->set_status(
                        filled_text("watchlist.gone", {{"domain", isolated(name)}}),
                        QStringLiteral("warning"));
                    break;
                case Outcome::not_checked:
                case Outcome::failed:
                    app->status_bar->set_status(
                        filled_text("watchlist.check_failed", {{"domain", isolated(name)}}),
                        QStringLiteral("error"));
                    break;
            }
            // Reloads after every outcome, so the row shows whatever the check stored.
            refresh();
        },
        [this](const std::string& message) { report_error(message); });
}

void WatchlistPage::check_all() {
    // Check All runs in two stages: first listing the names through store_task, then checking
    // them. Both stages count as checking_all.
    if (checking_all()) return;
    listing_names_ = true;
    check_all_->setEnabled(false);
    store_task(
        [](const BackgroundTask&) {
            std::vector<std::string> names;
            portfolio::WatchlistManager store;
            // Reads up to 10000 names, and only the domain column.
            for (const Record& row : store.list_domains({.limit = 10000, .columns = {"domain"}}))
                names.push_back(row.text("domain"));
            store.close();
            return names;
        },
        [this](std::vector<std::string> names) {
            listing_names_ = false;
            check_all_->setEnabled(true);
            if (names.empty()) {
                app->status_bar->set_status(text("watchlist.nothing_to_check"),
                                            QStringLiteral("warning"));
                return;
            }
            check_all_total_ = static_cast<int>(names.size());
            check_all_done_ = 0;
            const QString checking = counted_text("watchlist.checking_all", check_all_total_);
            // A run of more than a minute says so before it goes.
            const QString announcement = run_announcement(check_all_total_);
            if (!announcement.isEmpty())
                app->toast->show(checking, announcement, QStringLiteral("info"));
            app->status_bar->set_status(
                checking + QStringLiteral("  ") + time_left_text(check_all_total_),
                QStringLiteral("active"));
            app->status_bar->show_progress(0, check_all_total_);
            // run_in_background's result goes to run_, which turns the button into Stop and can
            // end this task.
            run_->started(run_in_background(
                this,
                [this, names = std::move(names),
                 options = checker_options_](const BackgroundTask& task) {
                    portfolio::WatchlistRefresher refresher(
                        std::nullopt, {}, lookup_through(make_checker(options), task.token()));
                    int done = 0;
                    for (const std::string& name : names) {
                        // Checks the token between names, so Stop takes effect before the next
                        // lookup starts.
                        if (task.token().stop_requested()) break;
                        // A lookup cut short by Stop changes nothing and is not counted.
                        if (refresher.refresh(name) ==
                            portfolio::WatchlistRefresher::Outcome::not_checked)
                            break;
                        ++done;
                        // Each checked name posts its running count to the GUI thread. There it
                        // updates the progress bar and the time left.
                        post_to(task, this, [this, done] {
                            check_all_done_ = done;
                            app->status_bar->show_progress(done, check_all_total_);
                            const QString checking =
                                counted_text("watchlist.checking_all", check_all_total_);
                            // Once Stop is pressed, late progress posts leave the status line
                            // alone, so the stop message is not overwritten.
                            if (run_->running() && !run_->stopped())
                                app->status_bar->set_status(
                                    checking + QStringLiteral("  ") +
                                        time_left_text(check_all_total_ - done),
                                    QStringLiteral("active"));
                        });
                    }
                    return done;
                },
                [this](int done) {
                    check_all_done_ = done;
                    // A stopped or shortened run reports what is left. For example, stopping after
                    // 20 of 50 names reports 30 of 50 as not checked.
                    if (run_->stopped() || done < check_all_total_)
                        finish_check_all(stopped_text(check_all_total_ - done, check_all_total_),
                                         QStringLiteral("warning"));
                    else
                        finish_check_all(counted_text("watchlist.checked_all", done),
                                         QStringLiteral("success"));
                },
                [this](const std::string& message) {
                    finish_check_all(
                        filled_text(
                            "watchlist.error",
                            {{"message", in_own_direction(QString::fromStdString(message))}}),
                        QStringLiteral("error"));
                }));
        },
        [this](const std::string&) {
            listing_names_ = false;
            check_all_->setEnabled(true);
        });
}

void WatchlistPage::stop_check_all() { run_->stop(); }

void WatchlistPage::finish_check_all(const QString& message, const QString& level) {
    // Ends the run control, hides the progress bar, shows the outcome, and reloads to show what
    // the run stored.
    run_->finished();
    app->status_bar->hide_progress();
    app->status_bar->set_status(message, level);
    refresh();
}

void WatchlistPage::remove(const QString& name) {
    store_task(
        [name = name.toStdString()](const BackgroundTask&) {
            portfolio::WatchlistManager store;
            // Reads the whole record before removing it, so it can be put back. nullopt means the
            // name was already gone.
            std::optional<Record> before = store.get_domain(name);
            if (before) store.remove_domain(name);
            store.close();
            return before;
        },
        [this, name](std::optional<Record> before) {
            if (!before) {
                app->status_bar->set_status(
                    filled_text("watchlist.gone", {{"domain", isolated(name)}}),
                    QStringLiteral("warning"));
                refresh();
                return;
            }
            const QString removed = filled_text("watchlist.removed", {{"domain", isolated(name)}});
            app->status_bar->set_status(removed, QStringLiteral("success"));
            // Each removal gets its own serial. The lapse timer erases only its own entry: remove,
            // undo, then remove the same name again, and the first timer finds a newer serial and
            // leaves the second offer its full time.
            const int serial = ++removals_;
            undoable_[name] = {serial, std::move(*before)};
            // Ctrl+Z with no name restores the most recent removal, as long as its offer has not
            // lapsed.
            last_removed_ = name;
            // The toast offers the row back for a while (a click, or Enter once
            // it has the focus); Ctrl+Z on the page does the same meanwhile.
            app->toast->show(removed, text("watchlist.undo"), QStringLiteral("info"),
                             delay_ms(UNDO_MS), [page = QPointer<WatchlistPage>(this), name] {
                                 if (page) page->undo_remove(name);
                             });
            // The offer lapses with the toast (a later removal of the same name has its own).
            QTimer::singleShot(delay_ms(UNDO_MS), this, [this, name, serial] {
                const auto found = undoable_.find(name);
                if (found != undoable_.end() && found->second.serial == serial)
                    undoable_.erase(found);
            });
            refresh();
        });
}

bool WatchlistPage::undo_remove(const QString& name) {
    // An empty name means the last removed one. It returns false once the offer has lapsed or was
    // already used.
    const auto found = undoable_.find(name.isEmpty() ? last_removed_ : name);
    if (found == undoable_.end()) return false;
    Record row = std::move(found->second.row);
    const QString restored = found->first;
    // The entry is erased before the store write, so a second Ctrl+Z cannot restore the same row
    // twice.
    undoable_.erase(found);
    // The toast that offered it has nothing left to offer.
    for (Toast* toast : app->toast->live())
        if (toast->title() == filled_text("watchlist.removed", {{"domain", isolated(restored)}}))
            toast->dismiss();
    store_task(
        [row = std::move(row)](const BackgroundTask&) {
            portfolio::WatchlistManager store;
            store.restore_domain(row);
            store.close();
            return true;
        },
        [this, restored](bool) {
            app->status_bar->set_status(
                filled_text("watchlist.restored", {{"domain", isolated(restored)}}),
                QStringLiteral("success"));
            refresh();
        });
    // true means the restore was started; the write itself completes later in the background.
    return true;
}

void WatchlistPage::export_list(bool json) {
    store_task(
        [json](const BackgroundTask&) {
            // Both the export path and the count come from the portfolio store. A count of 0 or
            // less means nothing was written.
            const std::filesystem::path path = portfolio::default_export_path(json);
            portfolio::WatchlistManager store;
            const int count = json ? store.export_json(path) : store.export_csv(path);
            store.close();
            return std::pair{count, path};
        },
        [this](std::pair<int, std::filesystem::path> written) {
            const auto& [count, path] = written;
            if (count <= 0) {
                app->status_bar->set_status(text("watchlist.nothing_to_export"),
                                            QStringLiteral("warning"));
                return;
            }
            const QString file = QDir::toNativeSeparators(QString::fromStdString(path.string()));
            const QString message =
                fill_in(counted_text("watchlist.exported", count), {{"path", isolated(file)}});
            app->status_bar->set_status(message, QStringLiteral("success"));
            const QString folder = QFileInfo(file).absolutePath();
            // The toast names the file (the status bar has the whole path) and opens its folder.
            const QString named = fill_in(counted_text("watchlist.exported", count),
                                          {{"path", isolated(QFileInfo(file).fileName())}});
            // The toast stays for 8000 ms; its action opens the folder of the written file.
            app->toast->show(named, text("watchlist.open_folder"), QStringLiteral("success"), 8000,
                             [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
        });
}

void WatchlistPage::add(const WatchlistDialogResult& wanted, AddToWatchlistDialog* dialog) {
    // The dialog may be closed before the store answers. The QPointer turns it null then, and the
    // callbacks skip it.
    const QPointer<AddToWatchlistDialog> open(dialog);
    add_in_background(
        this, wanted,
        [this, open, added = wanted.domain] {
            app->status_bar->set_status(
                filled_text("watchlist.added", {{"domain", isolated(added)}}),
                QStringLiteral("success"));
            if (open) open->finish_save();
            refresh();
            // A newly added name is checked at once, so its availability and dates fill in.
            check_one(added);
        },
        [this, open](const std::string& message) {
            // The dialog stays open with the reason (a name already watched, a locked store).
            const QString error =
                filled_text("watchlist.error",
                            {{"message", in_own_direction(QString::fromStdString(message))}});
            app->status_bar->set_status(error, QStringLiteral("error"));
            if (open) open->show_error(error);
        });
}

AddToWatchlistDialog* WatchlistPage::open_add_dialog() {
    // The dialog hands over a name it has read and accepted, and stays open
    // until the store has taken it.
    auto opened = std::make_shared<QPointer<AddToWatchlistDialog>>();
    auto* dialog = new AddToWatchlistDialog(
        window(), QString(),
        [page = QPointer<WatchlistPage>(this), opened](const WatchlistDialogResult& result) {
            // Does nothing if either the page or the dialog has gone.
            if (page && *opened) page->add(result, *opened);
        });
    *opened = dialog;
    // With this set, the dialog stays open through the save until add() calls finish_save or
    // show_error.
    dialog->keep_open_on_save();
    dialog->open();
    return dialog;
}

EditDomainDialog* WatchlistPage::open_edit_dialog(const QString& name) {
    const auto& rows = model_->rows();
    const auto found = std::find_if(
        rows.begin(), rows.end(), [&](const Record& row) { return field(row, "domain") == name; });
    // Only a name currently shown can be edited. Otherwise nullptr is returned and no dialog
    // opens.
    if (found == rows.end()) return nullptr;
    auto opened = std::make_shared<QPointer<EditDomainDialog>>();
    auto* dialog = new EditDomainDialog(
        window(), *found, [this, opened, name](const portfolio::FieldUpdates& fields) {
            const QPointer<EditDomainDialog> open = *opened;
            store_task(
                [name = name.toStdString(), fields](const BackgroundTask&) {
                    portfolio::WatchlistManager store;
                    const bool stored = store.update_domain(name, fields);
                    store.close();
                    return stored;
                },
                [this, open, name](bool stored) {
                    // update_domain returning false means the name is no longer stored. The dialog
                    // stays open with that message.
                    if (!stored) {
                        const QString gone =
                            filled_text("watchlist.gone", {{"domain", isolated(name)}});
                        app->status_bar->set_status(gone, QStringLiteral("warning"));
                        if (open) open->show_error(gone);
                    } else {
                        app->status_bar->set_status(
                            filled_text("watchlist.saved", {{"domain", isolated(name)}}),
                            QStringLiteral("success"));
                        if (open) open->finish_save();
                    }
                    // Reloads whether the save succeeded or the name was gone.
                    refresh();
                },
                [open](const std::string& message) {
                    if (open)
                        open->show_error(filled_text(
                            "watchlist.error", {{"message", QString::fromStdString(message)}}));
                });
        });
    *opened = dialog;
    dialog->show();
    return dialog;
}

QDialog* WatchlistPage::open_flip(const QString& name, double value) {
    auto* dialog = new QDialog(window());
    // The dialog deletes itself on close. While open, it blocks every other window of the
    // application.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(filled_text("watchlist.flip_title", {{"domain", isolated(name)}}));
    style_only(dialog, QStringLiteral("background: %1;").arg(qs(theme::BG_CARD)));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(theme::PAD_SM, theme::PAD_SM, theme::PAD_SM, theme::PAD_SM);
    auto* panel = new FlipCalculatorPanel(dialog, name, value);
    column->addWidget(panel);
    // The design's size, or wider where the panel's texts need it.
    dialog->resize(std::max(400, panel->sizeHint().width() + 2 * theme::PAD_SM), 280);
    dialog->show();
    // Focus moves to the price entry shortly after the dialog is shown. The panel is the timer's
    // context, so a dialog closed before then gets no call.
    QTimer::singleShot(delay_ms(100), panel,
                       [panel] { panel->price_entry()->setFocus(Qt::OtherFocusReason); });
    return dialog;
}

void WatchlistPage::open_bulk() {
    auto* dialog = new BulkAppraisalDialog(window());
    // Names the dialog stores show up here at once.
    connect(dialog, &BulkAppraisalDialog::names_added, this, &WatchlistPage::refresh);
    dialog->show();
}

}  // namespace domain_quorvel::gui
