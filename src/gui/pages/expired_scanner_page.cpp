/*
 * Builds the expired-domain scanner: a filter card whose keywords, TLD choice and three number
 * entries feed one background scan at a time, and a table that lists the answer.
 * ExpiredResultsModel keeps each record with its position in the answer, so sorting by a header
 * can be undone. ExpiredRowDelegate paints every cell itself, including Watch and Check buttons
 * drawn inside the Actions cell, which are not widgets. The page's event filter joins the two: it
 * maps pointer positions to those painted buttons through action_rect, tells the delegate which
 * one is hovered and runs run_row_action on a left-button release; it also handles Enter and Copy
 * and keeps the name column readable when resized.
 */
#include "gui/pages/expired_scanner_page.hpp"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/foundation/money.hpp"
#include "gui/app.hpp"
#include "gui/pages/card_actions.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/tld_selector.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

using intelligence::ExpiredDomain;
using Column = ExpiredScannerPage::Column;
using RowAction = ExpiredScannerPage::RowAction;

// A row is this tall, with one pixel of the results area above and below it.
constexpr int ROW_HEIGHT = 36;
// Each row section is ROW_HEIGHT + 2 × ROW_GAP = 38 px; the delegate fills only the middle 36, so
// the table's background shows as a pixel line between rows.
constexpr int ROW_GAP = 1;
// Also counted in the table's minimum height.
constexpr int HEADER_HEIGHT = 34;
// Cells keep this much room at each side of their text.
constexpr int CELL_INSET = 2;
// The row buttons: height, and the least widths of Watch and Check.
constexpr int BUTTON_HEIGHT = 24;
// The delegate widens each button to its text plus PAD_SM on both sides when that is more than
// these.
constexpr int WATCH_WIDTH = 80;
constexpr int CHECK_WIDTH = 50;
// Headers and cells keep their texts at the left edge in both languages.
// Room the header keeps beside its text for the sort arrow.
constexpr int SORT_ARROW_ROOM = 20;
// The table shows at least this many rows before the page itself scrolls.
constexpr int LEAST_ROWS_SHOWN = 4;

// Indexed by column number, so the order must follow the Column enum; the array's size is COLUMNS.
struct ColumnLook {
    std::string_view header_key;
    int width;  // the design's width; wider where a text needs it
};
constexpr std::array<ColumnLook, ExpiredScannerPage::COLUMNS> COLUMN_LOOKS = {{
    {"expired.col_domain", 200},
    {"expired.col_tld", 60},
    {"expired.col_length", 60},
    {"expired.col_value", 80},
    {"expired.col_source", 100},
    {"expired.col_actions", 180},
}};

// "$12,500"; "-" for a name the estimator gave nothing.
QString value_text(double value) {
    // Only an exact 0.0 shows "-"; any other value, negative ones too, is formatted as dollars.
    return value == 0.0 ? QStringLiteral("-") : qs(money::format_whole_dollars(value));
}

// Whole numbers as typed, surrounding blanks allowed.
std::optional<int> whole_number(const QLineEdit* entry) {
    // toInt fails on an empty entry, on "3.5" and on a number outside int range, giving nullopt; "
    // 12 " gives 12.
    bool ok = false;
    const int value = entry->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A message reads in its own direction, its values in order, in Arabic too.
QString message(const QString& text) { return in_own_direction(text); }

// Fixed at 50 × 30; the caption's text becomes the accessible name, so the entry is named without
// a buddy label.
QLineEdit* number_entry(const QString& value, const QString& name, QWidget* parent) {
    auto* entry = new QLineEdit(value, parent);
    entry->setFont(token_font(theme::FONT_SMALL));
    entry->setFixedSize(50, 30);
    entry->setAccessibleName(name);
    keep_left_to_right(entry);  // digits as typed
    return entry;
}

}  // namespace

// The scan's records as table rows, in the order returned or sorted by a column.
class ExpiredResultsModel : public QAbstractTableModel {
public:
    // Both fonts are built once and handed out through FontRole.
    explicit ExpiredResultsModel(QObject* parent)
        : QAbstractTableModel(parent), body_(token_font(theme::FONT_BODY)), small_(token_font(theme::FONT_SMALL)) {}

    // Each row's order is its index in the given vector, which sort(-1) restores; an empty vector
    // empties the table.
    void set_records(std::vector<ExpiredDomain> records) {
        beginResetModel();
        rows_.clear();
        rows_.reserve(records.size());
        for (auto& record : records) rows_.push_back({std::move(record), static_cast<int>(rows_.size())});
        endResetModel();
    }

    // at() throws on an out-of-range row instead of reading past the end.
    const ExpiredDomain& record(int row) const { return rows_.at(static_cast<std::size_t>(row)).record; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat table: no index has children.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ExpiredScannerPage::COLUMNS;
    }

    // The Actions column has no text; the delegate paints its buttons instead.
    QString cell_text(int row, int column) const {
        const ExpiredDomain& d = record(row);
        switch (column) {
            case Column::DOMAIN: return QString::fromStdString(d.domain);
            case Column::TLD: return QString::fromStdString(d.tld);
            case Column::LENGTH: return QString::number(d.length);
            case Column::VALUE: return value_text(d.estimated_value);
            case Column::SOURCE: return QString::fromStdString(d.source);
            default: return {};
        }
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const int column = index.column();
        switch (role) {
            case Qt::DisplayRole:
            // The tooltip repeats the cell, so a text cut short by elision can still be read
            // whole.
            case Qt::ToolTipRole:
                return cell_text(index.row(), column);
            case Qt::AccessibleTextRole:
                // Screen readers hear the two button labels for the Actions cell.
                return column == Column::ACTIONS
                           ? text("expired.add_watchlist") + QStringLiteral(", ") + text("expired.check")
                           : cell_text(index.row(), column);
            case Qt::FontRole:
                // The delegate reads this role to paint: the name in body size, everything else
                // small.
                return column == Column::DOMAIN ? body_ : small_;
            case Qt::ForegroundRole:
                switch (column) {
                    case Column::DOMAIN:
                    case Column::VALUE: return QBrush(colour(theme::TEXT_PRIMARY));
                    case Column::SOURCE: return QBrush(colour(theme::TEXT_MUTED));
                    default: return QBrush(colour(theme::TEXT_SECONDARY));
                }
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(anchor());
            case Qt::UserRole:
                // The row's name for every column; Copy on the Actions cell uses it.
                return QString::fromStdString(record(index.row()).domain);
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= ExpiredScannerPage::COLUMNS) return {};
        if (role == Qt::DisplayRole) return text(COLUMN_LOOKS[static_cast<std::size_t>(section)].header_key);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(anchor());
        return {};
    }

    // A column of -1 puts the rows back in the order the scan returned them.
    void sort(int column, Qt::SortOrder order) override {
        // Names and TLDs compare without case; sources compare as raw std::string bytes; length
        // and value numerically. Any other column, -1 and Actions included, falls back to the
        // scan's order.
        const auto key_less = [column](const Row& a, const Row& b) {
            switch (column) {
                case Column::DOMAIN:
                    return QString::fromStdString(a.record.domain)
                               .compare(QString::fromStdString(b.record.domain), Qt::CaseInsensitive) < 0;
                case Column::TLD:
                    return QString::fromStdString(a.record.tld)
                               .compare(QString::fromStdString(b.record.tld), Qt::CaseInsensitive) < 0;
                case Column::LENGTH: return a.record.length < b.record.length;
                case Column::VALUE: return a.record.estimated_value < b.record.estimated_value;
                case Column::SOURCE: return a.record.source < b.record.source;
                default: return a.order < b.order;
            }
        };
        beginResetModel();
        // Equal keys keep the scan's order in both directions.
        std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
            // Descending swaps the arguments instead of reversing the result, so equal keys still
            // keep scan order. Example: values a=5, b=9, c=5 descending give b, a, c. Column -1
            // ignores the order and always restores the scan's sequence.
            return order == Qt::DescendingOrder && column >= 0 ? key_less(b, a) : key_less(a, b);
        });
        endResetModel();
    }

private:
    struct Row {
        ExpiredDomain record;
        int order;  // position in the scan's answer
    };
    std::vector<Row> rows_;
    QFont body_;
    QFont small_;
};

// Paints the rows: alternate fills with a pixel of the area between them, the
// cells' texts, and the two link buttons of the Actions column.
class ExpiredRowDelegate : public QStyledItemDelegate {
public:
    // Button widths are measured once from the small font; a label wider than its least width
    // widens the button, e.g. a Watch label 70 px wide gets 70 + 2 × PAD_SM when that exceeds 80.
    explicit ExpiredRowDelegate(QObject* parent)
        : QStyledItemDelegate(parent),
          font_(token_font(theme::FONT_SMALL)),
          watch_text_(text("expired.add_watchlist")),
          check_text_(text("expired.check")) {
        const QFontMetrics metrics(font_);
        watch_width_ = std::max(WATCH_WIDTH, metrics.horizontalAdvance(watch_text_) + 2 * theme::PAD_SM);
        check_width_ = std::max(CHECK_WIDTH, metrics.horizontalAdvance(check_text_) + 2 * theme::PAD_SM);
    }

    // The two buttons with a pixel on each side.
    int buttons_width() const { return watch_width_ + check_width_ + 4; }

    // The button is centred in the cell's height: a 38 px cell and a 24 px button give a top 7 px
    // down. Check starts 2 px after Watch's last pixel, since QRect::right() is left + width − 1.
    QRect button_rect(const QRect& cell, RowAction action) const {
        const int top = cell.top() + (cell.height() - BUTTON_HEIGHT) / 2;
        const QRect watch(cell.left() + 1, top, watch_width_, BUTTON_HEIGHT);
        if (action == RowAction::watch) return from_reading_start(watch, cell);
        return from_reading_start({watch.right() + 3, top, check_width_, BUTTON_HEIGHT}, cell);
    }

    // The button under the pointer; true when that changed.
    bool set_hover(int row, std::optional<RowAction> action) {
        // No action always means row -1, so "nothing hovered" has a single form and the comparison
        // below is exact.
        if (!action) row = -1;
        if (row == hover_row_ && action == hover_action_) return false;
        hover_row_ = row;
        hover_action_ = action;
        return true;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        // Each value in its own direction (a name stays "example.com", an amount "$1,200"),
        // anchored at the start of the reading direction.
        painter->setLayoutDirection(Qt::LayoutDirectionAuto);
        // The band leaves ROW_GAP uncovered at top and bottom, which makes the gap line between
        // rows.
        const QRect band = option.rect.adjusted(0, ROW_GAP, 0, -ROW_GAP);
        // Rows alternate fills by parity; a selected row's fill replaces either.
        std::string_view fill = index.row() % 2 == 0 ? theme::BG_CARD : theme::BG_DARKEST;
        if (option.state & QStyle::State_Selected) fill = theme::BG_ELEVATED;
        painter->fillRect(band, colour(fill));

        // The Actions cell paints only its two buttons; its empty text is never drawn.
        if (index.column() == Column::ACTIONS) {
            paint_button(painter, option.rect, index.row(), RowAction::watch);
            paint_button(painter, option.rect, index.row(), RowAction::check);
        } else {
            const QFont font = index.data(Qt::FontRole).value<QFont>();
            const QRect area = option.rect.adjusted(CELL_INSET, 0, -CELL_INSET, 0);
            // Text is cut with an ellipsis to the cell less CELL_INSET on each side.
            const QString shown = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, area.width());
            painter->setFont(font);
            painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
            painter->drawText(area, anchor() | Qt::TextSingleLine, shown);
        }
        // The focus frame follows the band, not the full cell, so it stays inside the gap lines.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(colour(theme::BORDER_FOCUS));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(band.adjusted(0, 0, -1, -1));
        }
        // restore() also undoes the antialiasing and brush that paint_button sets.
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Row height is fixed at 38 whatever the content; only the width comes from the base
        // class.
        return {QStyledItemDelegate::sizeHint(option, index).width(), ROW_HEIGHT + 2 * ROW_GAP};
    }

private:
    void paint_button(QPainter* painter, const QRect& cell, int row, RowAction action) const {
        const QRect area = button_rect(cell, action);
        // Only the one button under the pointer, matched by row and action, is drawn hovered.
        const bool hovered = row == hover_row_ && hover_action_ == action;
        // Watch is drawn in the primary colour and Check in the success colour; hovered, both get
        // a primary fill and white text.
        std::string_view ink = action == RowAction::watch ? theme::PRIMARY : theme::SUCCESS;
        if (hovered) {
            // The hover fill is the accent, so the text turns white over it.
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour(theme::PRIMARY));
            painter->drawRoundedRect(area, theme::RADIUS_SM, theme::RADIUS_SM);
            ink = theme::WHITE;
        }
        painter->setFont(font_);
        painter->setPen(colour(ink));
        painter->drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                          action == RowAction::watch ? watch_text_ : check_text_);
    }

    QFont font_;
    QString watch_text_;
    QString check_text_;
    int watch_width_ = WATCH_WIDTH;
    int check_width_ = CHECK_WIDTH;
    // -1 means no button is hovered.
    int hover_row_ = -1;
    std::optional<RowAction> hover_action_;
};

ExpiredScannerPage::ExpiredScannerPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("expired_scanner"), text("sidebar.expired_scanner")) {
    QVBoxLayout* column = scrolling_column(this);
    column->addWidget(make_label(text("expired.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_LG);

    // Filters.
    QWidget* filters = make_card(this);
    auto* filter_column = new QVBoxLayout(filters);
    filter_column->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_LG);
    filter_column->setSpacing(0);
    filter_column->addWidget(make_label(text("expired.keywords"), theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, filters));
    filter_column->addSpacing(theme::PAD_SM);
    keywords_ = new QLineEdit(filters);
    keywords_->setPlaceholderText(text("expired.keywords_placeholder"));
    keywords_->setFont(token_font(theme::FONT_BODY));
    keywords_->setFixedHeight(36);
    keywords_->setAccessibleName(text("expired.keywords"));
    filter_column->addWidget(keywords_);
    filter_column->addSpacing(theme::PAD_MD);
    // The TLD row says what it is once, in the page's words.
    tlds_ = new TLDSelector(filters);
    // The selector's own caption is replaced with this page's wording.
    tlds_->caption()->setText(text("expired.tlds"));
    filter_column->addWidget(tlds_);
    filter_column->addSpacing(theme::PAD_MD);

    // The options follow the language's direction, unlike the other rows: in a
    // right-to-left row each Arabic caption's colon faces its own entry, where
    // left to right it would face the entry of the caption before.
    auto* options = new QWidget(filters);
    auto* options_row = new QHBoxLayout(options);
    options_row->setContentsMargins(0, 0, 0, 0);
    options_row->setSpacing(0);
    // Adds caption, gap, entry and an optional trailing gap; the entry is named after its caption.
    const auto add_option = [&](std::string_view caption_key, const QString& value, bool gap_after) {
        auto* caption = make_label(text(caption_key), theme::FONT_SMALL, theme::TEXT_SECONDARY, options);
        options_row->addWidget(caption);
        options_row->addSpacing(theme::PAD_SM);
        QLineEdit* entry = number_entry(value, text(caption_key), options);
        options_row->addWidget(entry);
        if (gap_after) options_row->addSpacing(theme::PAD_MD);
        return entry;
    };
    // These texts are what the entries hold at first; read_filters reads them back from the
    // entries on every scan.
    min_length_ = add_option("expired.min_length", QStringLiteral("3"), true);
    max_length_ = add_option("expired.max_length", QStringLiteral("20"), true);
    days_back_ = add_option("expired.days_back", QStringLiteral("7"), false);
    options_row->addStretch(1);
    filter_column->addWidget(options);
    filter_column->addSpacing(theme::PAD_MD);

    auto* buttons = new QWidget(filters);
    auto* buttons_row = new QHBoxLayout(buttons);
    buttons_row->setContentsMargins(0, 0, 0, 0);
    buttons_row->setSpacing(theme::PAD_MD);
    scan_button_ = make_button(text("expired.scan"), ButtonKind::primary, theme::FONT_BODY_BOLD, buttons);
    scan_button_->setMinimumWidth(160);
    scan_button_->setFixedHeight(40);
    scan_status_ = make_label(QString(), theme::FONT_SMALL, theme::TEXT_SECONDARY, buttons);
    // Selectable so a count or failure can be copied.
    scan_status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scan_status_->setAccessibleName(text("a11y.scan_status"));
    buttons_row->addWidget(scan_button_);
    buttons_row->addWidget(scan_status_);
    buttons_row->addStretch(1);
    filter_column->addWidget(buttons);
    column->addWidget(filters);
    column->addSpacing(theme::PAD_LG);

    connect(scan_button_, &QPushButton::clicked, this, &ExpiredScannerPage::scan);
    // Enter in any of the four entries starts a scan; scan ignores it while one is running.
    for (QLineEdit* entry : {keywords_, min_length_, max_length_, days_back_})
        connect(entry, &QLineEdit::returnPressed, this, &ExpiredScannerPage::scan);

    // Results: the header strip over the rows, left to right in both languages.
    model_ = new ExpiredResultsModel(this);
    // Model and delegate belong to the page, so they live as long as the table.
    delegate_ = new ExpiredRowDelegate(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setAccessibleName(text("expired.title"));
    table_->setFrameShape(QFrame::NoFrame);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, MouseMove arrives only while a button is held, and hover would never show.
    table_->viewport()->setMouseTracking(true);
    // The viewport sees the mouse and resizes; the table itself receives the keys.
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);
    style_only(table_, QStringLiteral("background: %1; border: none;").arg(qs(theme::BG_DARKEST)));

    QHeaderView* rows = table_->verticalHeader();
    rows->hide();
    // The least section size of 1 keeps the fixed 38 px rows from being raised to a style minimum.
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(ROW_HEIGHT + 2 * ROW_GAP);

    QHeaderView* header = table_->horizontalHeader();
    header->setFont(token_font(theme::FONT_BODY_BOLD));
    header->setFixedHeight(HEADER_HEIGHT);
    header->setDefaultAlignment(anchor());
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // -1 means no column is sorted, so the first answer shows in scan order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setMinimumSectionSize(1);
    style_only(header, QStringLiteral("background: %1; border: none;").arg(qs(theme::BG_ELEVATED)),
               QStringLiteral("#self::section { background: %1; color: %2; border: none; padding: 0 %3px; }")
                   .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_PRIMARY))
                   .arg(CELL_INSET));
    const QFontMetrics header_metrics(header->font());
    const QFontMetricsF small_metrics(token_font(theme::FONT_SMALL));
    for (int c = 0; c < COLUMNS; ++c) {
        const ColumnLook& look = COLUMN_LOOKS[static_cast<std::size_t>(c)];
        // A column is as wide as its design or its header text plus insets and arrow room,
        // whichever is more. Example: TLD with a 30 px header gives max(60, 30 + 4 + 20) = 60; a
        // 50 px header gives 74.
        int width = std::max(look.width, header_metrics.horizontalAdvance(text(look.header_key)) + 2 * CELL_INSET +
                                             (c == ACTIONS ? 0 : SORT_ARROW_ROOM));
        if (c == SOURCE)
            for (const QString& source : {qs(intelligence::EXPIRED_LISTING_SOURCE), QStringLiteral("watchlist")})
                width = std::max(width, static_cast<int>(std::ceil(small_metrics.horizontalAdvance(source))) +
                                            2 * CELL_INSET + theme::PAD_SM);
        // Actions must hold both painted buttons.
        if (c == ACTIONS) width = std::max(width, delegate_->buttons_width());
        // The name takes what the other columns leave, so long names show whole.
        header->setSectionResizeMode(c, c == DOMAIN ? QHeaderView::Stretch : QHeaderView::Fixed);
        header->resizeSection(c, width);
    }
    // The order argument is ignored; sort_by reads it back from the header.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder) { sort_by(section); });
    // 34 + 4 × 38 = 186 px before the page starts to scroll instead.
    table_->setMinimumHeight(HEADER_HEIGHT + LEAST_ROWS_SHOWN * (ROW_HEIGHT + 2 * ROW_GAP));

    // The empty answer is told in the results area, under the header strip.
    auto* empty_column = new QVBoxLayout(table_->viewport());
    empty_column->setContentsMargins(0, theme::PAD_XL, 0, theme::PAD_XL);
    // Before the first scan the table says how to fill it.
    empty_ = make_label(text("expired.empty_state"), theme::FONT_BODY, theme::TEXT_MUTED,
                        table_->viewport());
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    empty_column->addWidget(empty_);
    empty_column->addStretch(1);

    // The context menu: the current row's actions.
    const auto row_action = [this](const QString& label, RowAction action) {
        auto* item = new QAction(label, table_);
        connect(item, &QAction::triggered, this, [this, action] {
            // The actions work on the current row; with none current they do nothing.
            const QModelIndex current = table_->currentIndex();
            if (current.isValid()) run_row_action(current.row(), action);
        });
        table_->addAction(item);
    };
    row_action(text("expired.add_watchlist"), RowAction::watch);
    row_action(text("expired.check"), RowAction::check);
    table_->setContextMenuPolicy(Qt::ActionsContextMenu);

    // Stretch 1 lets the table take the column's spare height.
    column->addWidget(table_, 1);
    column->addSpacing(theme::PAD_LG);
}

QWidget* ExpiredScannerPage::main_entry() { return keywords_; }

QAbstractItemModel* ExpiredScannerPage::results_model() const { return model_; }

// The row must be within the model; record() throws otherwise.
QString ExpiredScannerPage::cell(int row, Column column) const { return model_->cell_text(row, column); }

// The same rectangle the delegate paints, in viewport coordinates, which is what button_at tests
// the pointer against.
QRect ExpiredScannerPage::action_rect(int row, RowAction action) const {
    return delegate_->button_rect(table_->visualRect(model_->index(row, ACTIONS)), action);
}

ExpiredScanFilters ExpiredScannerPage::read_filters() const {
    ExpiredScanFilters filters;
    const QString typed = keywords_->text().trimmed();
    // Keywords split on commas, each trimmed, blanks dropped: "seo, , shop ," gives {"seo",
    // "shop"}. A blank entry leaves the filter's keywords as they default.
    if (!typed.isEmpty()) {
        std::vector<std::string> keywords;
        for (const QString& part : typed.split(QLatin1Char(',')))
            if (const QString keyword = part.trimmed(); !keyword.isEmpty()) keywords.push_back(keyword.toStdString());
        filters.keywords = std::move(keywords);
    }
    for (const QString& tld : tlds_->get_selected()) filters.tlds.push_back(tld.toStdString());
    // One entry that is no whole number sends all three back to their defaults.
    const auto shortest = whole_number(min_length_);
    const auto longest = whole_number(max_length_);
    const auto days = whole_number(days_back_);
    // Example: "3", "abc" and "7" set none of the three, since one failed.
    if (shortest && longest && days) {
        filters.min_length = *shortest;
        filters.max_length = *longest;
        filters.days_back = *days;
    }
    return filters;
}

void ExpiredScannerPage::scan() {
    // A scan already running swallows the request, so only one is ever in flight.
    if (scanning_) return;
    // Filters are read before anything is disabled or cleared.
    const ExpiredScanFilters filters = read_filters();
    scanning_ = true;
    scan_button_->setEnabled(false);
    scan_button_->setText(text("expired.scanning"));
    scan_status_->setText(text("expired.scanning"));
    empty_->hide();
    {
        // A new answer comes in the scanner's order.
        const QSignalBlocker quiet(table_->horizontalHeader());
        table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    // Old rows leave at once; the empty label is hidden until an answer says otherwise.
    model_->set_records({});

    // A scan_ set on the page replaces the real scanner; either is copied into the worker.
    ScanFunction scan = scan_;
    if (!scan)
        scan = [](const ExpiredScanFilters& f) {
            return intelligence::ExpiredDomainScanner().scan_expiring(f.keywords, f.tlds, {f.min_length, f.max_length},
                                                                      f.days_back);
        };
    run_in_background(
        this,
        [scan = std::move(scan), filters](const BackgroundTask& task) {
            // A stop asked before the scan starts gives an empty list, which reads as "no
            // results".
            if (task.token().stop_requested()) return std::vector<ExpiredDomain>{};
            return scan(filters);
        },
        [this](std::vector<ExpiredDomain> found) { show_results(std::move(found)); },
        [this](const std::string& failure) { fail_scan(QString::fromStdString(failure)); });
}

void ExpiredScannerPage::end_scan() {
    scanning_ = false;
    scan_button_->setEnabled(true);
    scan_button_->setText(text("expired.scan"));
}

void ExpiredScannerPage::show_results(std::vector<ExpiredDomain> found) {
    end_scan();
    // An empty answer is told twice: in the status next to the button and in the table's empty
    // label.
    if (found.empty()) {
        scan_status_->setText(text("expired.no_results"));
        empty_->setText(text("expired.no_results"));
        empty_->show();
        return;
    }
    scan_status_->setText(
        message(counted_text("expired.found", static_cast<long long>(found.size()))));
    // The sort indicator was reset at the start of the scan, so rows appear in the scanner's
    // order.
    model_->set_records(std::move(found));
}

// The table was already emptied when the scan began, so a failure leaves it empty.
void ExpiredScannerPage::fail_scan(const QString& failure) {
    end_scan();
    const QString shown = message(error_text(failure));
    scan_status_->setText(shown);
    app->status_bar->set_status(shown, QStringLiteral("error"));
}

void ExpiredScannerPage::sort_by(int column) {
    QHeaderView* header = table_->horizontalHeader();
    // Clicking Actions shows no arrow and puts the rows back in scan order; the blocker stops the
    // reset from calling sort_by again.
    if (column == ACTIONS) {
        // Buttons have no order; the arrow goes back to where it was.
        const QSignalBlocker quiet(header);
        header->setSortIndicator(-1, Qt::AscendingOrder);
        model_->sort(-1, Qt::AscendingOrder);
        return;
    }
    // Any other column sorts in the direction the header now shows.
    model_->sort(column, header->sortIndicatorOrder());
}

void ExpiredScannerPage::watch(const QString& domain) { open_add_to_watchlist(app, domain); }

// checker_options_ is copied when the check starts. Checks are not tracked: several can run, and
// each reports when it ends.
void ExpiredScannerPage::check(const QString& domain) {
    app->status_bar->set_status(
        message(filled_text("words.checking", {{"domain", isolated(domain)}})),
        QStringLiteral("active"));
    run_in_background(
        this,
        [name = domain.toStdString(), options = checker_options_](const BackgroundTask& task) {
            return checker::DomainChecker(options).check_single(name, task.token());
        },
        [this](const checker::DomainCheckResult& result) {
            // Whatever the answer, the look-up itself succeeded.
            app->status_bar->set_status(
                message(isolated(QString::fromStdString(result.domain)) + QStringLiteral(": ") +
                        availability_text(qs(checker::to_string(result.status)))),
                QStringLiteral("success"));
        },
        [this](const std::string& failure) {
            app->status_bar->set_status(message(error_text(QString::fromStdString(failure))),
                                        QStringLiteral("error"));
        });
}

void ExpiredScannerPage::run_row_action(int row, RowAction action) {
    // A row that no longer exists, for instance after the model was reset, is ignored.
    if (row < 0 || row >= model_->rowCount()) return;
    const QString domain = QString::fromStdString(model_->record(row).domain);
    if (action == RowAction::watch)
        watch(domain);
    else
        check(domain);
}

bool ExpiredScannerPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) {
        // The name stretches into what the other columns leave, but never below
        // a readable width: on a narrow page the table scrolls sideways instead.
        QHeaderView* header = table_->horizontalHeader();
        int others = 0;
        // Example at design widths: the others sum to 60 + 60 + 80 + 100 + 180 = 480 and least is
        // 200 × 3 / 4 = 150. A 600 px viewport leaves 120, so the name is fixed at 150; at 700 it
        // leaves 220 and stretches.
        for (int c = 0; c < COLUMNS; ++c)
            if (c != DOMAIN) others += header->sectionSize(c);
        const int least = COLUMN_LOOKS[DOMAIN].width * 3 / 4;
        const bool roomy = table_->viewport()->width() - others >= least;
        header->setSectionResizeMode(DOMAIN, roomy ? QHeaderView::Stretch : QHeaderView::Fixed);
        if (!roomy) header->resizeSection(DOMAIN, least);
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = table_->currentIndex();
        // With no current cell the key goes on to the table unhandled.
        if (!current.isValid()) return false;
        // Enter looks the current row's name up; Copy takes the current cell's
        // text (the name, from the Actions column).
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            run_row_action(current.row(), RowAction::check);
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            // From the Actions cell Copy takes the row's name through UserRole, since that cell
            // has no text.
            QApplication::clipboard()->setText(current.column() == ACTIONS ? current.data(Qt::UserRole).toString()
                                                                           : current.data().toString());
            return true;
        }
        // Other keys, arrows included, pass to the table.
        return false;
    }
    // From here on only viewport events are handled.
    if (watched != table_->viewport()) return false;

    // A point in the Actions cell that misses both buttons, such as the gaps, counts as no button.
    const auto button_at = [this](const QPoint& at) -> std::pair<int, std::optional<RowAction>> {
        const QModelIndex index = table_->indexAt(at);
        if (!index.isValid() || index.column() != ACTIONS) return {-1, std::nullopt};
        for (RowAction action : {RowAction::watch, RowAction::check})
            if (action_rect(index.row(), action).contains(at)) return {index.row(), action};
        return {-1, std::nullopt};
    };
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto [row, action] = button_at(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Repaint and cursor change happen only when the hovered button changed.
            if (delegate_->set_hover(row, action)) {
                table_->viewport()->update();
                if (action)
                    table_->viewport()->setCursor(Qt::PointingHandCursor);
                else
                    table_->viewport()->unsetCursor();
            }
            // false lets the table still see the move.
            return false;
        }
        case QEvent::Leave:
            // Leaving the viewport clears any hover.
            if (delegate_->set_hover(-1, std::nullopt)) {
                table_->viewport()->update();
                table_->viewport()->unsetCursor();
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only left clicks work the buttons; other buttons reach the table.
            if (mouse->button() != Qt::LeftButton) return false;
            const auto [row, action] = button_at(mouse->position().toPoint());
            if (!action) return false;
            // A button takes its own clicks: the row's selection stays as it was.
            if (event->type() == QEvent::MouseButtonRelease) run_row_action(row, *action);
            return true;
        }
        default:
            // Every other viewport event passes on to the table.
            return false;
    }
}

}  // namespace domain_quorvel::gui
