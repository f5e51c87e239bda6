#include "gui/pages/watchlist_page.hpp"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>

#include "core/domain_text.hpp"
#include "core/foundation/background_task.hpp"
#include "core/portfolio/add_with_estimate.hpp"
#include "core/portfolio/refresh.hpp"
#include "core/portfolio/watchlist.hpp"
#include "gui/app.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/shell/toast.hpp"
#include "gui/tasks.hpp"
#include "gui/timings.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/bulk_dialog.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/widgets/flip_panel.hpp"
#include "core/foundation/money.hpp"

namespace domain_quorvel::gui {

namespace {

using portfolio::Record;

constexpr int ROW_HEIGHT = 38;
constexpr int CELL_GAP = 2;
constexpr int UNDO_MS = 8000;

struct Column {
    const char* key;
    int width;
};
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
enum Col { DOMAIN, AVAILABILITY, AGE, EXPIRY, STATUS, PRIORITY, TAGS, VALUE, ADDED, ACTIONS };

QString field(const Record& row, std::string_view column) { return QString::fromStdString(row.text(column)); }

QString or_dash(const QString& value) { return value.isEmpty() ? QStringLiteral("-") : value; }

std::string_view availability_colour(const QString& availability) {
    if (availability == QLatin1String("available")) return theme::SUCCESS;
    if (availability == QLatin1String("registered")) return theme::DANGER;
    if (availability == QLatin1String("error") || availability == QLatin1String("unknown")) return theme::WARNING;
    return theme::TEXT_MUTED;
}

// "$12,500" for a value above 0 (no decimals), "-" otherwise.
QString value_text(double value) {
    if (value == 0.0) return QStringLiteral("-");
    QString digits = QString::number(static_cast<long long>(std::llround(value)));
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative) digits.remove(0, 1);
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + digits;
}

// The first two non-empty tags of the record.
QStringList shown_tags(const Record& row) {
    QStringList out;
    const QStringList pieces = field(row, "tags").split(QLatin1Char(','));
    for (int i = 0; i < pieces.size() && i < 2; ++i) {
        const QString tag = pieces[i].trimmed();
        if (!tag.isEmpty()) out << tag;
    }
    return out;
}

bool flips(const Record& row) {
    const QString status = field(row, "status");
    return status == QLatin1String("owned") || status == QLatin1String("to_buy");
}

struct ActionButton {
    QString action;  // "check", "flip" or "remove"
    QString label;
    std::string_view colour;
    QFont font;
    QRect rect;
};

// The row's action buttons inside the actions cell, left to right, 1 px apart.
std::vector<ActionButton> action_buttons(const Record& row, const QRect& cell) {
    std::vector<ActionButton> out;
    out.push_back({QStringLiteral("check"), text("watchlist.check"), theme::PRIMARY, token_font(theme::FONT_SMALL), {}});
    if (flips(row)) {
        QFont flip_font(QStringLiteral("Segoe UI"));
        flip_font.setPointSize(9);
        out.push_back({QStringLiteral("flip"), QStringLiteral("Flip"), theme::SUCCESS, flip_font, {}});
    }
    out.push_back({QStringLiteral("remove"), text("watchlist.remove"), theme::DANGER, token_font(theme::FONT_SMALL), {}});
    int x = cell.left();
    const int top = cell.top() + (cell.height() - 26) / 2;
    for (ActionButton& button : out) {
        const int design = button.action == QLatin1String("check") ? 45 : button.action == QLatin1String("flip") ? 35 : 50;
        // The design's widths, or wider where a language's text needs it.
        const int width = std::max(design, QFontMetrics(button.font).horizontalAdvance(button.label) + 6);
        button.rect = QRect(x, top, width, 26);
        x += width + 1;
    }
    return out;
}

// The design's width of a column, or wider where its title or a date needs it.
int column_width(int column) {
    int width = COLUMNS[static_cast<std::size_t>(column)].width;
    const QString title = text(COLUMNS[static_cast<std::size_t>(column)].key);
    width = std::max(width, QFontMetrics(token_font(theme::FONT_BODY_BOLD)).horizontalAdvance(title) + 2 * theme::PAD_XS + 4);
    if (column == EXPIRY || column == ADDED)
        width = std::max(width, QFontMetrics(token_font(theme::FONT_SMALL)).horizontalAdvance(QStringLiteral("0000-00-00")) +
                                    theme::PAD_XS + 4);
    if (column == ACTIONS) {
        Record owned;
        owned.fields.emplace_back("status", std::string("owned"));
        const auto buttons = action_buttons(owned, QRect(0, 0, 1000, ROW_HEIGHT));
        width = std::max(width, buttons.back().rect.right() + 1);
    }
    return width;
}

}  // namespace

// The shown records; the delegate draws every cell from them.
class WatchlistModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_rows(std::vector<Record> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<Record>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(COLUMNS.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        const Record& row = rows_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
            case DOMAIN: return field(row, "domain");
            case AVAILABILITY: return or_dash(field(row, "availability"));
            case AGE: return or_dash(field(row, "domain_age"));
            case EXPIRY: return or_dash(field(row, "expiry_date"));
            case STATUS: return field(row, "status");
            case PRIORITY:
                return QString(static_cast<int>(std::clamp<std::int64_t>(6 - row.integer("priority"), 0, 5)),
                               QLatin1Char('*'));
            case TAGS: return shown_tags(row).isEmpty() ? QStringLiteral("-") : shown_tags(row).join(QStringLiteral(", "));
            case VALUE: return value_text(row.real("estimated_value"));
            case ADDED: return field(row, "added_at").left(10);
            default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(COLUMNS.size())) return {};
        if (role == Qt::DisplayRole) return text(COLUMNS[static_cast<std::size_t>(section)].key);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        return {};
    }

private:
    std::vector<Record> rows_;
};

namespace {

// Draws a whole row's cells (backgrounds, coloured texts, tag chips, action
// buttons) and turns clicks on the action buttons into page actions.
class WatchlistDelegate : public QStyledItemDelegate {
public:
    WatchlistDelegate(WatchlistModel* model, std::function<void(int, const QString&)> on_action, QObject* parent)
        : QStyledItemDelegate(parent), model_(model), on_action_(std::move(on_action)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Record& row = model_->rows()[static_cast<std::size_t>(index.row())];
        painter->save();
        // The table reads left to right in both languages.
        painter->setLayoutDirection(Qt::LeftToRight);
        painter->fillRect(option.rect, colour(index.row() % 2 == 0 ? theme::BG_CARD : theme::BG_DARKEST));
        if (option.state & QStyle::State_HasFocus || (option.state & QStyle::State_Selected)) {
            // The keyboard's row: a line above and below it.
            painter->fillRect(QRect(option.rect.left(), option.rect.top(), option.rect.width(), 1),
                              colour(theme::BORDER_FOCUS));
            painter->fillRect(QRect(option.rect.left(), option.rect.bottom() - 1, option.rect.width(), 1),
                              colour(theme::BORDER_FOCUS));
        }
        const QRect cell = option.rect.adjusted(0, 0, -CELL_GAP, -1);
        const QString shown = index.data().toString();
        switch (index.column()) {
            case TAGS: paint_tags(painter, row, cell); break;
            case ACTIONS: paint_actions(painter, row, cell); break;
            default: {
                const auto [font, tone] = look(index.column(), shown);
                painter->setFont(font);
                painter->setPen(colour(tone));
                painter->drawText(cell.adjusted(theme::PAD_XS, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                  QFontMetrics(font).elidedText(shown, Qt::ElideRight, cell.width() - theme::PAD_XS));
            }
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {COLUMNS[static_cast<std::size_t>(index.column())].width + CELL_GAP, ROW_HEIGHT};
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease || index.column() != ACTIONS) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const Record& row = model_->rows()[static_cast<std::size_t>(index.row())];
        for (const ActionButton& button : action_buttons(row, option.rect.adjusted(0, 0, -CELL_GAP, -1))) {
            if (button.rect.contains(mouse->position().toPoint())) {
                // After the event: the action may reset the model.
                QTimer::singleShot(0, this, [this, r = index.row(), a = button.action] { on_action_(r, a); });
                return true;
            }
        }
        return false;
    }

private:
    static std::pair<QFont, std::string_view> look(int column, const QString& shown) {
        switch (column) {
            case DOMAIN: return {token_font(theme::FONT_BODY), theme::TEXT_PRIMARY};
            case AVAILABILITY: return {token_font(theme::FONT_SMALL), availability_colour(shown)};
            case PRIORITY: return {token_font(theme::FONT_BODY), theme::PRIMARY};
            case VALUE: return {token_font(theme::FONT_SMALL), theme::TEXT_PRIMARY};
            case ADDED: return {token_font(theme::FONT_SMALL), theme::TEXT_MUTED};
            default: return {token_font(theme::FONT_SMALL), theme::TEXT_SECONDARY};
        }
    }

    static void paint_tags(QPainter* painter, const Record& row, const QRect& cell) {
        const QStringList tags = shown_tags(row);
        if (tags.isEmpty()) {
            painter->setFont(token_font(theme::FONT_SMALL));
            painter->setPen(colour(theme::TEXT_MUTED));
            painter->drawText(cell.adjusted(theme::PAD_XS, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("-"));
            return;
        }
        QFont chip_font(QStringLiteral("Segoe UI"));
        chip_font.setPointSize(9);
        const QFontMetrics metrics(chip_font);
        painter->setFont(chip_font);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setClipRect(cell);
        int x = cell.left();
        for (const QString& tag : tags) {
            const QString label = QLatin1Char(' ') + tag + QLatin1Char(' ');
            const QRect chip(x, cell.center().y() - metrics.height() / 2 - 1, metrics.horizontalAdvance(label) + 4,
                             metrics.height() + 2);
            const std::string tone = _hex_with_alpha(_get_tag_color(tag.toStdString()), 0.25);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(QString::fromStdString(tone)));
            painter->drawRoundedRect(chip, 3, 3);
            painter->setPen(colour(theme::TEXT_PRIMARY));
            painter->drawText(chip, Qt::AlignCenter, label);
            x = chip.right() + 2;
        }
    }

    static void paint_actions(QPainter* painter, const Record& row, const QRect& cell) {
        for (const ActionButton& button : action_buttons(row, cell)) {
            painter->setFont(button.font);
            painter->setPen(colour(button.colour));
            painter->drawText(button.rect, Qt::AlignCenter, button.label);
        }
    }

    WatchlistModel* model_;
    std::function<void(int, const QString&)> on_action_;
};

QPushButton* control_button(const QString& label, ButtonKind kind, const theme::Font& font, int width,
                            QWidget* parent) {
    QPushButton* button = make_button(label, kind, font, parent);
    // The design's widths, or wider where a language's text needs it.
    button->setMinimumWidth(std::max(width, QFontMetrics(token_font(font)).horizontalAdvance(label) + 2 * theme::PAD_MD));
    button->setFixedHeight(34);
    button->setAccessibleName(label);
    return button;
}

std::shared_ptr<checker::DomainChecker> make_checker(const checker::CheckerOptions& options) {
    return std::make_shared<checker::DomainChecker>(options);
}

portfolio::Lookup lookup_through(std::shared_ptr<checker::DomainChecker> checker, CancelToken token) {
    return [checker = std::move(checker), token](const std::string& name) { return checker->check_single(name, token); };
}

struct Loaded {
    std::vector<Record> rows;
    portfolio::WatchlistStats stats;
};

QString stats_line(const portfolio::WatchlistStats& stats) {
    QStringList parts{QStringLiteral("Total: %1").arg(stats.total)};
    for (const auto& [status, count] : stats.by_status)
        parts << QStringLiteral("%1: %2").arg(QString::fromStdString(status)).arg(count);
    if (stats.avg_estimated_value > 0)
        parts << QStringLiteral("Avg Value: ") +
                     QString::fromStdString(money::format_whole_dollars(stats.avg_estimated_value));
    return parts.join(QStringLiteral("  |  "));
}

QLabel* form_label(const char* key, QWidget* parent) {
    QLabel* label = make_label(text(key), theme::FONT_SMALL, theme::TEXT_SECONDARY, parent);
    label->setAlignment(anchor() | Qt::AlignVCenter);
    return label;
}

QLineEdit* form_entry(const QString& placeholder, QWidget* parent) {
    auto* entry = new QLineEdit(parent);
    entry->setPlaceholderText(placeholder);
    entry->setFont(token_font(theme::FONT_BODY));
    entry->setFixedHeight(36);
    entry->setAccessibleName(placeholder);
    return entry;
}

}  // namespace

WatchlistPage::WatchlistPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("watchlist"), QStringLiteral("Watchlist")) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_LG, theme::PAD_XL, theme::PAD_LG);
    column->setSpacing(0);

    QLabel* title = make_label(text("watchlist.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this);
    title->setAlignment(anchor() | Qt::AlignVCenter);
    column->addWidget(title);
    column->addSpacing(theme::PAD_MD);

    // The controls: the filters, then the buttons; on one line where the page is
    // wide enough, else the buttons go on a line of their own.
    auto* controls_widget = new QWidget(this);
    keep_left_to_right(controls_widget);
    controls_ = new QBoxLayout(QBoxLayout::LeftToRight, controls_widget);
    controls_->setContentsMargins(0, 0, 0, 0);
    controls_->setSpacing(theme::PAD_SM);
    filters_row_ = new QWidget(controls_widget);
    keep_left_to_right(filters_row_);
    auto* filters = new QHBoxLayout(filters_row_);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(theme::PAD_SM);
    search_ = new QLineEdit(filters_row_);
    search_->setPlaceholderText(text("watchlist.search"));
    search_->setAccessibleName(text("watchlist.search"));
    search_->setFont(token_font(theme::FONT_BODY));
    search_->setFixedSize(200, 36);
    connect(search_, &QLineEdit::returnPressed, this, &WatchlistPage::refresh);
    filters->addWidget(search_);
    filters->addWidget(make_label(text("watchlist.status"), theme::FONT_SMALL, theme::TEXT_SECONDARY, filters_row_));
    status_ = new QComboBox(filters_row_);
    status_->addItem(QStringLiteral("All"));
    for (std::string_view status : portfolio::VALID_STATUSES) status_->addItem(qs(status));
    status_->setFont(token_font(theme::FONT_SMALL));
    status_->setFixedHeight(32);
    status_->setMinimumWidth(100);
    status_->setAccessibleName(text("watchlist.status"));
    connect(status_, &QComboBox::activated, this, [this] { refresh(); });
    filters->addWidget(status_);
    filters->addStretch(1);
    controls_->addWidget(filters_row_);
    controls_->addSpacing(theme::PAD_MD - theme::PAD_SM);

    buttons_row_ = new QWidget(controls_widget);
    keep_left_to_right(buttons_row_);
    auto* buttons = new QHBoxLayout(buttons_row_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(theme::PAD_SM);
    QPushButton* add = control_button(text("watchlist.add_domain"), ButtonKind::primary, theme::FONT_BODY_BOLD, 120,
                                      buttons_row_);
    connect(add, &QPushButton::clicked, this, [this] { open_add_dialog(); });
    check_all_ = control_button(text("watchlist.check_all"), ButtonKind::plain, theme::FONT_SMALL, 90, buttons_row_);
    connect(check_all_, &QPushButton::clicked, this, [this] { checking_all() ? stop_check_all() : check_all(); });
    QPushButton* csv = control_button(text("watchlist.export_csv"), ButtonKind::quiet, theme::FONT_SMALL, 90,
                                      buttons_row_);
    connect(csv, &QPushButton::clicked, this, [this] { export_list(false); });
    QPushButton* json = control_button(text("watchlist.export_json"), ButtonKind::quiet, theme::FONT_SMALL, 90,
                                       buttons_row_);
    connect(json, &QPushButton::clicked, this, [this] { export_list(true); });
    QPushButton* again = control_button(text("watchlist.refresh"), ButtonKind::quiet, theme::FONT_SMALL, 80,
                                        buttons_row_);
    connect(again, &QPushButton::clicked, this, &WatchlistPage::refresh);
    QPushButton* bulk = control_button(text("bulk.import_appraise"), ButtonKind::plain, theme::FONT_SMALL, 140,
                                       buttons_row_);
    connect(bulk, &QPushButton::clicked, this, &WatchlistPage::open_bulk);
    for (QPushButton* button : {add, check_all_, csv, json, again, bulk}) {
        // The quiet look's text is TEXT_SECONDARY; these buttons read in TEXT_PRIMARY.
        if (button != add) style_only(button, QStringLiteral("color: %1;").arg(qs(theme::TEXT_PRIMARY)));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    controls_->addWidget(buttons_row_, 1);
    column->addWidget(controls_widget);
    column->addSpacing(theme::PAD_MD);

    stats_ = make_label(QString(), theme::FONT_SMALL, theme::TEXT_SECONDARY, this);
    stats_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keep_left_to_right(stats_);
    stats_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(stats_);
    column->addSpacing(theme::PAD_SM);

    model_ = new WatchlistModel(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setLayoutDirection(Qt::LeftToRight);
    table_->setItemDelegate(new WatchlistDelegate(
        model_, [this](int row, const QString& action) { action_clicked(row, action); }, table_));
    table_->setShowGrid(false);
    // The keyboard moves a row highlight; Enter checks that name, Delete removes it.
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::StrongFocus);
    table_->installEventFilter(this);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setMouseTracking(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT + 1);
    QHeaderView* header = table_->horizontalHeader();
    header->setFixedHeight(36);
    header->setFont(token_font(theme::FONT_BODY_BOLD));
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    header->setHighlightSections(false);
    for (std::size_t i = 0; i < COLUMNS.size(); ++i)
        header->resizeSection(static_cast<int>(i), column_width(static_cast<int>(i)) + CELL_GAP);
    header->setStretchLastSection(true);
    table_->setAccessibleName(text("watchlist.title"));
    style_only(table_,
               QStringLiteral("background: %1; border: none; border-radius: 0;").arg(qs(theme::BG_DARKEST)),
               QStringLiteral("#self QHeaderView::section { background: %1; color: %2; border: none; "
                              "padding-left: %3px; }\n#self QHeaderView { background: %1; }")
                   .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_PRIMARY))
                   .arg(theme::PAD_XS));
    column->addWidget(table_, 1);

    empty_ = make_label(text("watchlist.no_domains"), theme::FONT_BODY, theme::TEXT_MUTED, this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, theme::PAD_XL, 0, theme::PAD_XL);
    style_only(empty_, QStringLiteral("background: %1;").arg(qs(theme::BG_DARKEST)));
    empty_->hide();
    column->addWidget(empty_);
}

QWidget* WatchlistPage::main_entry() { return search_; }

bool WatchlistPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = table_->currentIndex().row();
        if (row >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            action_clicked(row, QStringLiteral("check"));
            return true;
        }
        if (row >= 0 && key == Qt::Key_Delete) {
            action_clicked(row, QStringLiteral("remove"));
            return true;
        }
    }
    return BasePage::eventFilter(watched, event);
}

void WatchlistPage::resizeEvent(QResizeEvent* event) {
    BasePage::resizeEvent(event);
    const int room = width() - 2 * theme::PAD_XL;
    const int needed = filters_row_->sizeHint().width() + buttons_row_->sizeHint().width() + theme::PAD_MD;
    controls_->setDirection(needed <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

const std::vector<Record>& WatchlistPage::shown() const { return model_->rows(); }

void WatchlistPage::on_enter() { refresh(); }

void WatchlistPage::refresh() {
    model_->set_rows({});
    empty_->hide();
    const std::string search = search_->text().trimmed().toStdString();
    const QString choice = status_->currentText();
    std::optional<std::string> status;
    if (choice != QLatin1String("All")) status = choice.toStdString();
    const int generation = ++refresh_generation_;
    run_in_background(
        this,
        [search, status](const BackgroundTask&) {
            portfolio::WatchlistManager store;
            Loaded loaded;
            if (!search.empty()) {
                loaded.rows = store.search_domains(search);
            } else {
                loaded.rows = store.list_domains({.status = status, .sort_by = "priority"});
            }
            loaded.stats = store.get_stats();
            store.close();
            return loaded;
        },
        [this, generation](Loaded loaded) {
            ++refreshes_done_;
            // The table shows the last refresh asked for.
            if (generation != refresh_generation_) return;
            stats_->setText(stats_line(loaded.stats));
            empty_->setVisible(loaded.rows.empty());
            model_->set_rows(std::move(loaded.rows));
        },
        [this, generation](const std::string& message) {
            ++refreshes_done_;
            if (generation != refresh_generation_) return;
            app->status_bar->set_status(QStringLiteral("Error loading watchlist: ") + QString::fromStdString(message),
                                        QStringLiteral("error"));
        });
}

void WatchlistPage::action_clicked(int row, const QString& action) {
    if (row < 0 || row >= static_cast<int>(model_->rows().size())) return;
    const Record& record = model_->rows()[static_cast<std::size_t>(row)];
    const QString name = field(record, "domain");
    if (action == QLatin1String("check")) check_one(name);
    else if (action == QLatin1String("flip")) open_flip(name, record.real("estimated_value"));
    else if (action == QLatin1String("remove")) remove(name);
}

void WatchlistPage::check_one(const QString& name) {
    app->status_bar->set_status(QStringLiteral("Checking %1...").arg(name), QStringLiteral("active"));
    run_in_background(
        this,
        [name = name.toStdString(), options = checker_options_](const BackgroundTask& task) {
            return portfolio::WatchlistRefresher(std::nullopt, {}, lookup_through(make_checker(options), task.token()))
                .refresh_domain(name);
        },
        [this, name](bool updated) {
            if (updated) app->status_bar->set_status(QStringLiteral("Updated ") + name, QStringLiteral("success"));
            else app->status_bar->set_status(QStringLiteral("Failed to check ") + name, QStringLiteral("error"));
            refresh();
        },
        [this](const std::string& message) {
            app->status_bar->set_status(QStringLiteral("Error: ") + QString::fromStdString(message),
                                        QStringLiteral("error"));
        });
}

void WatchlistPage::check_all() {
    if (checking_all()) return;
    std::vector<std::string> names;
    try {
        portfolio::WatchlistManager store;
        for (const Record& row : store.list_domains({.limit = 10000, .columns = {"domain"}}))
            names.push_back(row.text("domain"));
    } catch (const std::exception& error) {
        app->status_bar->set_status(QStringLiteral("Error: ") + QString::fromUtf8(error.what()),
                                    QStringLiteral("error"));
        return;
    }
    if (names.empty()) {
        app->status_bar->set_status(QStringLiteral("No domains to check"), QStringLiteral("warning"));
        return;
    }
    check_all_total_ = static_cast<int>(names.size());
    check_all_done_ = 0;
    app->status_bar->set_status(QStringLiteral("Checking %1 domains...").arg(check_all_total_),
                                QStringLiteral("active"));
    app->status_bar->show_progress(0, check_all_total_);
    check_all_->setText(QStringLiteral("Stop"));
    check_all_->setAccessibleName(QStringLiteral("Stop"));
    check_all_task_ = run_in_background(
        this,
        [this, names = std::move(names), options = checker_options_](const BackgroundTask& task) {
            portfolio::WatchlistRefresher refresher(std::nullopt, {}, lookup_through(make_checker(options), task.token()));
            int done = 0;
            for (const std::string& name : names) {
                if (task.token().stop_requested()) break;
                refresher.refresh_domain(name);
                ++done;
                post_to(task, this, [this, done] {
                    check_all_done_ = done;
                    app->status_bar->show_progress(done, check_all_total_);
                });
            }
            return done;
        },
        [this](int done) { finish_check_all(QStringLiteral("Checked %1 domains").arg(done), QStringLiteral("success")); },
        [this](const std::string& message) {
            finish_check_all(QStringLiteral("Error: ") + QString::fromStdString(message), QStringLiteral("error"));
        });
}

void WatchlistPage::stop_check_all() {
    if (!check_all_task_) return;
    // Abandoning cancels the lookup under way; nothing more arrives from the task.
    check_all_task_->abandon();
    finish_check_all(QStringLiteral("Check All stopped: %1 of %2 domains checked")
                         .arg(check_all_done_)
                         .arg(check_all_total_),
                     QStringLiteral("warning"));
}

void WatchlistPage::finish_check_all(const QString& message, const QString& level) {
    check_all_task_.reset();
    check_all_->setText(text("watchlist.check_all"));
    check_all_->setAccessibleName(text("watchlist.check_all"));
    app->status_bar->hide_progress();
    app->status_bar->set_status(message, level);
    refresh();
}

void WatchlistPage::remove(const QString& name) {
    std::optional<Record> before;
    try {
        portfolio::WatchlistManager store;
        before = store.get_domain(name.toStdString());
        store.remove_domain(name.toStdString());
    } catch (const std::exception& error) {
        app->status_bar->set_status(QStringLiteral("Error: ") + QString::fromUtf8(error.what()),
                                    QStringLiteral("error"));
        return;
    }
    app->status_bar->set_status(QStringLiteral("Removed ") + name, QStringLiteral("success"));
    if (before) {
        const int serial = ++removals_;
        undoable_[name] = {serial, std::move(*before)};
        last_removed_ = name;
        // The toast offers the row back for a while; clicking its message restores it.
        app->toast->show(QStringLiteral("Removed ") + isolated(name), QStringLiteral("Undo"), QStringLiteral("info"),
                         delay_ms(UNDO_MS), [page = QPointer<WatchlistPage>(this), name] {
                             if (page) page->undo_remove(name);
                         });
        // The offer lapses with the toast (a later removal of the same name has its own).
        QTimer::singleShot(delay_ms(UNDO_MS), this, [this, name, serial] {
            const auto found = undoable_.find(name);
            if (found != undoable_.end() && found->second.serial == serial) undoable_.erase(found);
        });
    }
    refresh();
}

bool WatchlistPage::undo_remove(const QString& name) {
    const auto found = undoable_.find(name.isEmpty() ? last_removed_ : name);
    if (found == undoable_.end()) return false;
    const Record row = std::move(found->second.row);
    const QString restored = found->first;
    undoable_.erase(found);
    try {
        portfolio::WatchlistManager store;
        store.restore_domain(row);
    } catch (const std::exception& error) {
        app->status_bar->set_status(QStringLiteral("Error: ") + QString::fromUtf8(error.what()),
                                    QStringLiteral("error"));
        return false;
    }
    app->status_bar->set_status(QStringLiteral("Restored ") + restored, QStringLiteral("success"));
    refresh();
    return true;
}

void WatchlistPage::export_list(bool json) {
    try {
        const std::filesystem::path path = portfolio::default_export_path(json);
        portfolio::WatchlistManager store;
        const int count = json ? store.export_json(path) : store.export_csv(path);
        if (count > 0)
            app->status_bar->set_status(QStringLiteral("Exported %1 domains to %2")
                                            .arg(count)
                                            .arg(QString::fromStdString(path.filename().string())),
                                        QStringLiteral("success"));
        else app->status_bar->set_status(QStringLiteral("No domains to export"), QStringLiteral("warning"));
    } catch (const std::exception& error) {
        app->status_bar->set_status(QStringLiteral("Export error: ") + QString::fromUtf8(error.what()),
                                    QStringLiteral("error"));
    }
}

bool WatchlistPage::add_typed(const QString& typed, int priority, const QString& tags, const QString& notes) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) return false;
    std::string name = domain_text::parse_domain(trimmed.toStdString());
    if (name.find('.') == std::string::npos) name += ".com";
    try {
        portfolio::WatchlistManager store;
        portfolio::add_with_estimate(store, name,
                                     {.priority = priority,
                                      .tags = tags.trimmed().toStdString(),
                                      .notes = notes.trimmed().toStdString()});
    } catch (const std::exception& error) {
        app->status_bar->set_status(QStringLiteral("Error: ") + QString::fromUtf8(error.what()),
                                    QStringLiteral("error"));
        return false;
    }
    const QString added = QString::fromStdString(name);
    app->status_bar->set_status(QStringLiteral("Added ") + added, QStringLiteral("success"));
    refresh();
    check_one(added);
    return true;
}

QDialog* WatchlistPage::open_add_dialog() {
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(text("watchlist.dialog_title"));
    dialog->setFixedSize(420, 420);
    style_only(dialog, QStringLiteral("background: %1;").arg(qs(theme::BG_CARD)));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_XL, theme::PAD_XL, theme::PAD_MD);
    column->setSpacing(0);
    QLabel* heading = make_label(text("watchlist.dialog_add"), theme::FONT_HEADING, theme::TEXT_PRIMARY, dialog);
    heading->setAlignment(anchor() | Qt::AlignVCenter);
    column->addWidget(heading);
    column->addSpacing(theme::PAD_MD);
    auto add_field = [&](const char* label_key, QWidget* input, int below) {
        column->addWidget(form_label(label_key, dialog));
        column->addSpacing(theme::PAD_SM);
        column->addWidget(input);
        column->addSpacing(below);
    };
    QLineEdit* domain = form_entry(QStringLiteral("example.com"), dialog);
    add_field("watchlist.domain_label", domain, theme::PAD_MD);
    auto* priority = new QSlider(Qt::Horizontal, dialog);
    priority->setRange(1, 5);
    priority->setSingleStep(1);
    priority->setPageStep(1);
    priority->setValue(3);
    priority->setFixedWidth(300);
    priority->setAccessibleName(text("watchlist.priority_label"));
    add_field("watchlist.priority_label", priority, theme::PAD_MD);
    QLineEdit* tags = form_entry(text("watchlist.tags_placeholder"), dialog);
    add_field("watchlist.tags_label", tags, theme::PAD_MD);
    QLineEdit* notes = form_entry(text("watchlist.notes_placeholder"), dialog);
    add_field("watchlist.notes_label", notes, theme::PAD_LG);
    column->addStretch(1);

    auto* buttons_widget = new QWidget(dialog);
    auto* buttons = new QHBoxLayout(buttons_widget);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(theme::PAD_SM);
    buttons->addStretch(1);
    QPushButton* save = make_button(text("watchlist.save"), ButtonKind::primary, theme::FONT_BODY_BOLD, buttons_widget);
    QPushButton* cancel = make_button(text("watchlist.cancel"), ButtonKind::quiet, theme::FONT_BODY, buttons_widget);
    for (QPushButton* button : {save, cancel}) {
        button->setFixedSize(100, 36);
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    save->setDefault(true);
    column->addWidget(buttons_widget);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, [this, dialog, domain, priority, tags, notes] {
        if (domain->text().trimmed().isEmpty()) return;
        if (add_typed(domain->text(), priority->value(), tags->text(), notes->text())) dialog->accept();
    });
    dialog->show();
    QTimer::singleShot(delay_ms(100), domain, [domain] { domain->setFocus(Qt::OtherFocusReason); });
    return dialog;
}

QDialog* WatchlistPage::open_flip(const QString& name, double value) {
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(QStringLiteral("Flip Calculator - ") + name);
    style_only(dialog, QStringLiteral("background: %1;").arg(qs(theme::BG_CARD)));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(theme::PAD_SM, theme::PAD_SM, theme::PAD_SM, theme::PAD_SM);
    auto* panel = new FlipCalculatorPanel(dialog, name, value);
    column->addWidget(panel);
    // The design's size, or wider where the panel's texts need it.
    dialog->resize(std::max(400, panel->sizeHint().width() + 2 * theme::PAD_SM), 280);
    dialog->show();
    QTimer::singleShot(delay_ms(100), panel, [panel] { panel->price_entry()->setFocus(Qt::OtherFocusReason); });
    return dialog;
}

void WatchlistPage::open_bulk() {
    auto* dialog = new BulkAppraisalDialog(window());
    dialog->show();
}

}  // namespace domain_quorvel::gui
