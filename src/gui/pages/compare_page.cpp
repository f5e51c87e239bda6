#include "gui/pages/compare_page.hpp"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "core/domain_text.hpp"
#include "core/foundation/money.hpp"
#include "core/valuation/estimator.hpp"
#include "gui/app.hpp"
#include "gui/name_entry.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/colours.hpp"
#include "gui/widgets/score_bar.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

constexpr int CHIP_BUTTON_SIZE = 24;
constexpr int HEADER_HEIGHT = 32;
constexpr int ROW_HEIGHT = 34;
constexpr int ROW_GAP = 1;       // above and below each row
constexpr int CELL_PADDING = 2;  // at each side of a cell's text
constexpr int BAR_WIDTH = 300;
constexpr int BAR_CAPTION_WIDTH = 120;  // the width ScoreBar gives its caption

struct ColumnLook {
    const char* header;
    int width;
};
constexpr std::array<ColumnLook, ComparePage::COLUMNS> COLUMN_LOOKS = {{
    {"#", 30},
    {"compare.col_domain", 180},
    {"compare.col_score", 60},
    {"compare.col_value", 80},
    {"compare.col_rating", 40},
    {"compare.col_length", 40},
    {"compare.col_tld", 40},
    {"compare.col_keywords", 40},
    {"compare.col_pron", 40},
    {"compare.col_brand", 40},
}};

// A column's caption: a catalogue key, or "#" as it is.
QString header_text(const char* header) {
    return header[0] == '#' ? QString::fromLatin1(header) : text(header);
}

QString whole(double value) {
    return QString::fromStdString(money::format_number(value, 0, false));
}

// One row a score, in ranking order until a header click sorts it otherwise;
// the winner keeps its green, bold name wherever it goes.
class RankingModel : public QAbstractTableModel {
public:
    RankingModel(std::vector<valuation::DomainScore> scores, QObject* parent)
        : QAbstractTableModel(parent), scores_(std::move(scores)) {
        for (std::size_t i = 0; i < scores_.size(); ++i) order_.push_back(i);
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(order_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ComparePage::COLUMNS;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= ComparePage::COLUMNS)
            return {};
        if (role == Qt::DisplayRole)
            return header_text(COLUMN_LOOKS[static_cast<std::size_t>(section)].header);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(anchor());
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const std::size_t rank = order_[static_cast<std::size_t>(index.row())];
        const valuation::DomainScore& s = scores_[rank];
        const bool winner = rank == 0;
        switch (role) {
            case Qt::DisplayRole:
                return display_(s, rank, index.column());
            case Qt::ForegroundRole:
                return colour(colour_token_(s, winner, index.column()));
            case Qt::FontRole:
                return token_font(winner && index.column() == ComparePage::DOMAIN
                                      ? theme::FONT_BODY_BOLD
                                      : theme::FONT_SMALL);
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(anchor());
            case Qt::ToolTipRole:
                if (index.column() == ComparePage::DOMAIN) return QString::fromStdString(s.domain);
                return {};
            default:
                return {};
        }
    }

    void sort(int column, Qt::SortOrder order) override {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<std::size_t> old_order = order_;
        auto less = [&](std::size_t a, std::size_t b) {
            if (column == ComparePage::DOMAIN) {
                if (scores_[a].domain != scores_[b].domain)
                    return scores_[a].domain < scores_[b].domain;
            } else if (column != ComparePage::RANK) {
                const double ka = key_(scores_[a], column), kb = key_(scores_[b], column);
                if (ka != kb) return ka < kb;
            }
            return a < b;  // equal keys keep the ranking order
        };
        std::stable_sort(order_.begin(), order_.end(), less);
        if (order == Qt::DescendingOrder) std::reverse(order_.begin(), order_.end());
        QModelIndexList after;
        for (const QModelIndex& index : before) {
            const std::size_t rank = old_order[static_cast<std::size_t>(index.row())];
            const auto row = std::find(order_.begin(), order_.end(), rank) - order_.begin();
            after.push_back(this->index(static_cast<int>(row), index.column()));
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    static double key_(const valuation::DomainScore& s, int column) {
        switch (column) {
            case ComparePage::SCORE:
                return s.total_score;
            case ComparePage::VALUE:
                return s.estimated_value_usd;
            case ComparePage::RATING:
                return s.investment_rating;
            case ComparePage::LENGTH:
                return s.length_score;
            case ComparePage::TLD:
                return s.tld_score;
            case ComparePage::KEYWORDS:
                return s.keyword_score;
            case ComparePage::PRONOUNCEABILITY:
                return s.pronounceability_score;
            case ComparePage::BRANDABILITY:
                return s.brandability_score;
            default:
                return 0;
        }
    }

    static QString display_(const valuation::DomainScore& s, std::size_t rank, int column) {
        switch (column) {
            case ComparePage::RANK:
                return QString::number(rank + 1);
            case ComparePage::DOMAIN:
                return QString::fromStdString(s.domain);
            case ComparePage::VALUE:
                return QString::fromStdString(money::format_whole_dollars(s.estimated_value_usd));
            case ComparePage::RATING:
                return QString::number(s.investment_rating);
            default:
                return whole(key_(s, column));
        }
    }

    static std::string_view colour_token_(const valuation::DomainScore& s, bool winner,
                                          int column) {
        switch (column) {
            case ComparePage::RANK:
                return theme::TEXT_MUTED;
            case ComparePage::DOMAIN:
                return winner ? theme::SUCCESS : theme::TEXT_PRIMARY;
            case ComparePage::SCORE:
                return _score_color(s.total_score);
            case ComparePage::VALUE:
                return theme::TEXT_PRIMARY;
            default:
                return theme::TEXT_SECONDARY;
        }
    }

    std::vector<valuation::DomainScore> scores_;  // ranking order
    std::vector<std::size_t> order_;              // shown row -> rank - 1
};

// Draws a cell as the design has it: the row's stripe with a pixel of the card
// above and below, the text anchored west with two pixels either side.
class RankingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        // Each value in its own direction (a name stays "example.com", an amount "$1,200"),
        // anchored at the start of the reading direction.
        painter->setLayoutDirection(Qt::LayoutDirectionAuto);
        const QRect row = option.rect.adjusted(0, ROW_GAP, 0, -ROW_GAP);
        std::string_view fill = index.row() % 2 == 0 ? theme::BG_CARD : theme::BG_ELEVATED;
        if (option.state & QStyle::State_Selected) fill = theme::PRIMARY_DARK;
        painter->fillRect(row, colour(fill));
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        painter->setFont(font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        const QRect text_rect = row.adjusted(CELL_PADDING, 0, -CELL_PADDING, 0);
        const QString shown = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, text_rect.width());
        painter->drawText(text_rect, anchor() | Qt::TextSingleLine, shown);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, ROW_HEIGHT + 2 * ROW_GAP};
    }
};

// A header whose captions each read in their own direction ("Pron.", not ".Pron").
class LeftToRightHeader : public QHeaderView {
public:
    explicit LeftToRightHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override {
        painter->setLayoutDirection(Qt::LayoutDirectionAuto);
        QHeaderView::paintSection(painter, rect, section);
    }
};

// The selected cells as lines of tab-separated texts.
QString selected_text(const QTableView* table) {
    std::map<int, std::map<int, QString>> cells;
    for (const QModelIndex& index : table->selectionModel()->selectedIndexes())
        cells[index.row()][index.column()] = index.data().toString();
    QStringList lines;
    for (const auto& [row, columns] : cells) {
        QStringList values;
        for (const auto& [column, value] : columns) values.push_back(value);
        lines.push_back(values.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QTableView* make_ranking_table(std::vector<valuation::DomainScore> scores, QWidget* parent) {
    const int rows = static_cast<int>(scores.size());
    auto* table = new QTableView(parent);
    table->setModel(new RankingModel(std::move(scores), table));
    table->setItemDelegate(new RankingDelegate(table));
    table->setAccessibleName(text("compare.ranking"));
    table->setFrameShape(QFrame::NoFrame);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page scrolls, not the table: it is as tall as its rows, and the view
    // paints only the rows in sight, however many there are.
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT + 2 * ROW_GAP);
    style_only(table, QStringLiteral("background: %1; border: none;").arg(qs(theme::BG_CARD)));

    auto* header = new LeftToRightHeader(table);
    table->setHorizontalHeader(header);
    header->setSectionsClickable(true);
    header->setFont(token_font(theme::FONT_SMALL));
    header->setFixedHeight(HEADER_HEIGHT);
    header->setHighlightSections(false);
    header->setDefaultAlignment(anchor());
    header->setMinimumSectionSize(COLUMN_LOOKS[0].width);
    int width = 0;
    const QFontMetrics metrics(header->font());
    for (int column = 0; column < ComparePage::COLUMNS; ++column) {
        const ColumnLook& look = COLUMN_LOOKS[static_cast<std::size_t>(column)];
        // The design's width, or wider where the header's text needs it ("Pron.").
        const int w = std::max(look.width, metrics.horizontalAdvance(header_text(look.header)) +
                                               2 * CELL_PADDING + theme::PAD_XS);
        header->resizeSection(column, w);
        width += w;
    }
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The last column's stripe runs to the card's edge, as a full-width row would.
    header->setStretchLastSection(true);
    style_only(header, QStringLiteral("background: %1; border: none;").arg(qs(theme::BG_ELEVATED)),
               QStringLiteral(
                   "#self::section { background: %1; color: %2; border: none; padding: 0 %3px; }")
                   .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_PRIMARY))
                   .arg(CELL_PADDING));
    header->setSortIndicator(ComparePage::RANK, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    header->setSortIndicatorShown(false);
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, header,
                     [header] { header->setSortIndicatorShown(true); });

    table->setMinimumWidth(width);
    table->setFixedHeight(HEADER_HEIGHT + rows * (ROW_HEIGHT + 2 * ROW_GAP));

    auto* copy = new QShortcut(QKeySequence::Copy, table, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(copy, &QShortcut::activated, table,
                     [table] { QApplication::clipboard()->setText(selected_text(table)); });
    return table;
}

// A row packed in the reading direction, its items PAD_SM apart.
QHBoxLayout* packed_row(QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::PAD_SM);
    return row;
}

// A button of the design's size, or wider where a language's text needs it.
QPushButton* sized_button(std::string_view key, ButtonKind kind, const theme::Font& font,
                          QSize size, QWidget* parent) {
    QPushButton* button = make_button(text(key), kind, font, parent);
    button->setFixedHeight(size.height());
    button->setMinimumWidth(size.width());
    return button;
}

// A card's caption: FONT_BODY_BOLD, PAD_LG from the card's sides and top, PAD_SM below.
void add_caption(QVBoxLayout* card_column, const QString& caption, int side_margin, QWidget* card) {
    QLabel* label = make_label(caption, theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, card);
    label->setContentsMargins(theme::PAD_LG - side_margin, 0, theme::PAD_LG - side_margin, 0);
    card_column->addWidget(label);
    card_column->addSpacing(theme::PAD_SM);
}

}  // namespace

ComparePage::ComparePage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("compare"), text("sidebar.compare")) {
    QVBoxLayout* column = scrolling_column(this);
    column->setSpacing(0);
    column->addWidget(
        make_label(text("compare.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    column->addSpacing(theme::PAD_LG);

    QWidget* input = make_card(this);
    auto* input_column = new QVBoxLayout(input);
    input_column->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_LG);
    input_column->setSpacing(0);
    input_column->addWidget(
        make_label(text("compare.add_prompt"), theme::FONT_BODY_BOLD, theme::TEXT_PRIMARY, input));
    input_column->addSpacing(theme::PAD_SM);

    QHBoxLayout* entry_row = packed_row(input);
    QWidget* entry_row_widget = entry_row->parentWidget();
    entry_ = new QLineEdit(entry_row_widget);
    entry_->setPlaceholderText(text("compare.placeholder"));
    entry_->setAccessibleName(text("compare.add_prompt"));
    entry_->setFont(token_font(theme::FONT_BODY));
    entry_->setFixedHeight(38);
    // The placeholder reads in the language's direction; typed names are Latin.
    entry_->setLayoutDirection(QApplication::layoutDirection());
    entry_row->addWidget(entry_, 1);
    add_ = sized_button("compare.add", ButtonKind::primary, theme::FONT_BODY_BOLD, {70, 38},
                        entry_row_widget);
    entry_row->addWidget(add_);
    connect(add_, &QPushButton::clicked, this, &ComparePage::add_from_entry);
    connect(entry_, &QLineEdit::returnPressed, this, &ComparePage::add_from_entry);
    input_column->addWidget(entry_row_widget);
    error_ = make_label(QString(), theme::FONT_SMALL, theme::DANGER, input);
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setContentsMargins(0, theme::PAD_SM, 0, 0);
    error_->hide();
    input_column->addWidget(error_);
    input_column->addSpacing(theme::PAD_SM);

    // The chips: one row that never wraps; it scrolls sideways when it is full.
    chip_strip_ = new QScrollArea(input);
    chip_strip_->setFrameShape(QFrame::NoFrame);
    chip_strip_->setWidgetResizable(true);
    chip_strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chip_strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chip_strip_->setFocusPolicy(Qt::NoFocus);
    style_only(chip_strip_, QStringLiteral("background: transparent; border: none;"));
    chip_row_widget_ = new QWidget(chip_strip_);
    style_only(chip_row_widget_, QStringLiteral("background: transparent;"));
    chip_row_ = new QHBoxLayout(chip_row_widget_);
    chip_row_->setContentsMargins(0, theme::PAD_SM, 0, theme::PAD_SM);
    chip_row_->setSpacing(theme::PAD_SM);
    chip_row_->addStretch(1);
    chip_strip_->setWidget(chip_row_widget_);
    chip_strip_->installEventFilter(this);
    input_column->addWidget(chip_strip_);
    input_column->addSpacing(theme::PAD_SM);

    QHBoxLayout* buttons = packed_row(input);
    QWidget* buttons_widget = buttons->parentWidget();
    compare_ = sized_button("compare.compare", ButtonKind::primary, theme::FONT_BODY_BOLD,
                            {120, 40}, buttons_widget);
    clear_ = sized_button("compare.clear_all", ButtonKind::quiet, theme::FONT_BODY, {100, 40},
                          buttons_widget);
    buttons->addWidget(compare_);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    connect(compare_, &QPushButton::clicked, this, &ComparePage::compare);
    connect(clear_, &QPushButton::clicked, this, &ComparePage::clear_all);
    input_column->addWidget(buttons_widget);
    column->addWidget(input);
    column->addSpacing(theme::PAD_LG);

    auto* results_widget = new QWidget(this);
    style_only(results_widget, QStringLiteral("background: transparent;"));
    results_ = new QVBoxLayout(results_widget);
    results_->setContentsMargins(0, 0, 0, 0);
    results_->setSpacing(0);
    column->addWidget(results_widget);
    column->addStretch(1);

    fit_chip_strip();
    setTabOrder(entry_, add_);
    setTabOrder(add_, compare_);
    setTabOrder(compare_, clear_);
}

QWidget* ComparePage::main_entry() { return entry_; }

void ComparePage::add_from_entry() {
    const QString typed = entry_->text().trimmed();
    if (typed.isEmpty()) {
        error_->setText(text("entry.empty_names"));
        error_->show();
        return;
    }
    QString separated = typed;
    separated.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList kept;
    QStringList problems;
    for (const QString& part : separated.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        TypedName name = read_typed_name(part);
        if (!name.ok()) {
            kept << part;
            problems << name.problem;
            continue;
        }
        // A repeat, from the list or from this same input, is skipped.
        if (std::find(names_.begin(), names_.end(), name.name) != names_.end()) continue;
        names_.push_back(std::move(name.name));
    }
    entry_->setText(kept.join(QStringLiteral(", ")));
    error_->setText(problems.join(QLatin1Char('\n')));
    error_->setVisible(!problems.isEmpty());
    draw_chips();
}

void ComparePage::remove_name(const QString& name) {
    const auto it = std::find(names_.begin(), names_.end(), name.toStdString());
    if (it == names_.end()) return;
    names_.erase(it);
    draw_chips();
}

void ComparePage::clear_all() {
    names_.clear();
    draw_chips();
    clear_results();
}

void ComparePage::clear_results() {
    clear_layout(results_);
    table_ = nullptr;
    bars_.clear();
}

void ComparePage::compare() {
    if (names_.size() < 2) {
        app->status_bar->set_status(text("compare.min_domains"), QStringLiteral("warning"));
        return;
    }
    clear_results();
    std::vector<valuation::DomainScore> scores =
        valuation::DomainEstimator().compare_domains(names_);
    app->status_bar->set_status(
        counted_text("compare.compared", static_cast<long long>(scores.size())),
        QStringLiteral("success"));
    QWidget* results = results_->parentWidget();

    QWidget* ranking = make_card(results);
    auto* ranking_column = new QVBoxLayout(ranking);
    ranking_column->setContentsMargins(theme::PAD_MD, theme::PAD_LG, theme::PAD_MD, theme::PAD_MD);
    ranking_column->setSpacing(0);
    add_caption(ranking_column, text("compare.ranking"), theme::PAD_MD, ranking);
    table_ = make_ranking_table(scores, ranking);
    ranking_column->addWidget(table_);
    results_->addWidget(ranking);
    results_->addSpacing(theme::PAD_LG);

    QWidget* chart = make_card(results);
    auto* chart_column = new QVBoxLayout(chart);
    chart_column->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, theme::PAD_MD);
    chart_column->setSpacing(0);
    add_caption(chart_column, text("compare.visual"), theme::PAD_LG, chart);
    for (const valuation::DomainScore& score : scores) {
        // A name longer than the bar's caption ends in an ellipsis rather than
        // being cut off; the whole name is the bar's tooltip and accessible name.
        const QString name = QString::fromStdString(score.domain);
        const QString caption = QFontMetrics(token_font(theme::FONT_SMALL))
                                    .elidedText(name, Qt::ElideRight, BAR_CAPTION_WIDTH);
        // A left-to-right mark after the value keeps a trailing ellipsis at its end in Arabic.
        auto* bar = new ScoreBar(chart, isolated(caption + QChar(0x200E)), score.total_score, 100,
                                 BAR_WIDTH);
        bar->setToolTip(name);
        bar->setAccessibleName(name);
        chart_column->addSpacing(theme::PAD_SM);
        chart_column->addWidget(bar);
        chart_column->addSpacing(theme::PAD_SM);
        bars_.push_back(bar);
    }
    results_->addWidget(chart);
    results_->addSpacing(theme::PAD_LG);
}

QStringList ComparePage::chip_names() const {
    QStringList out;
    for (QWidget* chip : chips_) out.push_back(chip->property("domain").toString());
    return out;
}

QPushButton* ComparePage::chip_remove_button(const QString& name) const {
    for (QWidget* chip : chips_)
        if (chip->property("domain").toString() == name) return chip->findChild<QPushButton*>();
    return nullptr;
}

void ComparePage::draw_chips() {
    // The stretch at the end stays; the chips before it go.
    while (chip_row_->count() > 1) {
        QLayoutItem* item = chip_row_->takeAt(0);
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();  // its "x" may be the button being clicked
        }
        delete item;
    }
    chips_.clear();
    for (const std::string& name : names_) {
        const QString domain = QString::fromStdString(name);
        auto* chip = new QFrame(chip_row_widget_);
        chip->setProperty("domain", domain);
        chip->setAttribute(Qt::WA_StyledBackground, true);
        style_only(chip, QStringLiteral("background: %1; border: none; border-radius: %2px;")
                             .arg(qs(theme::BG_ELEVATED))
                             .arg(theme::RADIUS_SM));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(theme::PAD_SM, 0, theme::PAD_SM, 0);
        row->setSpacing(0);
        QLabel* label = make_label(QLatin1Char(' ') + isolated(domain) + QLatin1Char(' '),
                                   theme::FONT_SMALL, theme::TEXT_PRIMARY, chip);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(label);
        auto* remove = new QPushButton(QStringLiteral("x"), chip);
        remove->setFont(token_font(theme::FONT_SMALL));
        remove->setFixedSize(CHIP_BUTTON_SIZE, CHIP_BUTTON_SIZE);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setAccessibleName(
            filled_text("a11y.remove_domain", {{"domain", isolated(domain)}}));
        style_only(remove,
                   QStringLiteral("background: transparent; color: %1; border: none; padding: 0;")
                       .arg(qs(theme::TEXT_MUTED)),
                   QStringLiteral("#self:hover { background: %1; }").arg(qs(theme::BG_CARD)));
        connect(remove, &QPushButton::clicked, this, [this, domain] { remove_name(domain); });
        row->addWidget(remove);
        chip_row_->insertWidget(chip_row_->count() - 1, chip);
        // Shown now, not when the event loop comes round: a chip not yet shown
        // takes no room in the row that fit_chip_strip measures.
        chip->show();
        chips_.push_back(chip);
    }
    fit_chip_strip();
}

void ComparePage::fit_chip_strip() {
    // As tall as a chip and its margins, plus the scroll bar when the chips
    // overflow the row.
    chip_strip_->setVisible(!chips_.empty());
    const int content = chip_row_widget_->sizeHint().height();
    const bool overflow = chip_row_widget_->sizeHint().width() > chip_strip_->width();
    const int bar = overflow ? chip_strip_->horizontalScrollBar()->sizeHint().height() : 0;
    chip_strip_->setFixedHeight(content + bar);
}

bool ComparePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chip_strip_ && event->type() == QEvent::Resize) fit_chip_strip();
    return BasePage::eventFilter(watched, event);
}

}  // namespace domain_quorvel::gui
