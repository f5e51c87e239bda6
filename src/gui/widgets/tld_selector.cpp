#include "gui/widgets/tld_selector.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include <utility>

#include "core/foundation/config.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

TLDSelector::TLDSelector(QWidget* parent, std::vector<QString> tlds, bool checked)
    : QWidget(parent), tlds_(std::move(tlds)) {
    if (tlds_.empty())
        for (std::string_view tld : config::DEFAULT_TLDS) tlds_.push_back(qs(tld));
    keep_left_to_right(this);
    setAccessibleName(QStringLiteral("TLDs"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(make_label(QStringLiteral("TLDs:"), theme::FONT_SMALL, theme::TEXT_PRIMARY, this));
    row->addSpacing(theme::PAD_SM);

    for (const QString& tld : tlds_) {
        auto* box = new QCheckBox(tld, this);
        box->setFont(token_font(theme::FONT_SMALL));
        box->setFixedSize(60, 24);
        box->setChecked(checked);
        style_only(box, QStringLiteral("color: %1; background: transparent;").arg(qs(theme::TEXT_PRIMARY)),
                   QStringLiteral("#self::indicator { width: 18px; height: 18px; }"));
        row->addSpacing(theme::PAD_SM);
        row->addWidget(box);
        row->addSpacing(theme::PAD_SM);
        boxes_.push_back(box);
    }
    row->addStretch(1);
}

std::vector<QString> TLDSelector::get_selected() const {
    std::vector<QString> selected;
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked()) selected.push_back(tlds_[i]);
    return selected;
}

void TLDSelector::set_all(bool checked) {
    for (QCheckBox* box : boxes_) box->setChecked(checked);
}

QCheckBox* TLDSelector::box(const QString& tld) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (tlds_[i] == tld) return boxes_[i];
    return nullptr;
}

}  // namespace domain_quorvel::gui
