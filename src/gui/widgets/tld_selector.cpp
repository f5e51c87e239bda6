/*
 * Lays out a caption followed by one TldBox per TLD in a single row, ending in a stretch that
 * keeps them to the left. boxes_ is filled in the same order as tlds_, one box for each entry, and
 * get_selected and box rely on that: index i in one vector matches index i in the other.
 */
#include "gui/widgets/tld_selector.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <utility>

#include "core/foundation/config.hpp"
#include "gui/ui.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

namespace {

// A check box whose label keeps its left-to-right order in both languages, so
// that ".com" never turns into "com." in the Arabic window.
class TldBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Paints like a plain QCheckBox from the options initStyleOption fills in; only the text is
    // replaced with its isolated form.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = isolated(option.text);
        painter.drawControl(QStyle::CE_CheckBox, option);
    }
};

}  // namespace

TLDSelector::TLDSelector(QWidget* parent, std::vector<QString> tlds, bool checked)
    : QWidget(parent), tlds_(std::move(tlds)) {
    // An empty list is replaced with the configured defaults before any box is built.
    if (tlds_.empty())
        for (std::string_view tld : config::DEFAULT_TLDS) tlds_.push_back(qs(tld));
    setAccessibleName(text("a11y.tlds"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    caption_ = make_label(text("generator.tlds"), theme::FONT_SMALL, theme::TEXT_PRIMARY, this);
    row->addWidget(caption_);
    row->addSpacing(theme::PAD_SM);

    for (const QString& tld : tlds_) {
        auto* box = new TldBox(tld, this);
        box->setFont(token_font(theme::FONT_SMALL));
        box->setFixedHeight(24);
        box->setMinimumWidth(60);  // longer TLDs get the room they need
        // Every box starts in the same state, the one given by `checked`.
        box->setChecked(checked);
        // The indicator is a 16-pixel square with rounded corners that fills with the primary
        // colour when checked.
        style_only(box, QStringLiteral("color: %1; background: transparent;").arg(qs(theme::TEXT_PRIMARY)),
                   QStringLiteral("#self::indicator { width: 16px; height: 16px; border: 1px solid %1;"
                                  " border-radius: %2px; background: %3; }\n"
                                  "#self::indicator:checked { background: %4; border-color: %4; }")
                       .arg(qs(theme::BORDER))
                       .arg(theme::PAD_XS)
                       .arg(qs(theme::BG_ELEVATED), qs(theme::PRIMARY)));
        // The spacing is added on both sides of each box, so two neighbouring boxes are two PAD_SM
        // gaps apart.
        row->addSpacing(theme::PAD_SM);
        row->addWidget(box);
        row->addSpacing(theme::PAD_SM);
        boxes_.push_back(box);
    }
    row->addStretch(1);
}

// Walks both vectors by index; with ".com" and ".net" shown and only ".net" checked, the result is
// {".net"}.
std::vector<QString> TLDSelector::get_selected() const {
    std::vector<QString> selected;
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked()) selected.push_back(tlds_[i]);
    return selected;
}

void TLDSelector::set_all(bool checked) {
    for (QCheckBox* box : boxes_) box->setChecked(checked);
}

// The first box whose TLD equals `tld` exactly, or null when that TLD is not in the row.
QCheckBox* TLDSelector::box(const QString& tld) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (tlds_[i] == tld) return boxes_[i];
    return nullptr;
}

}  // namespace domain_quorvel::gui
