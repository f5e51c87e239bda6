#include "gui/pages/coming_soon.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/ui.hpp"

namespace domain_quorvel::gui {

ComingSoonPage::ComingSoonPage(QWidget* parent, DomainQuorvelApp* app, const QString& page_name,
                               const QString& page_title, const QString& heading)
    : BasePage(parent, app, page_name, page_title) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(theme::PAD_XL, theme::PAD_LG, theme::PAD_XL, theme::PAD_LG);
    column->setSpacing(theme::PAD_SM);
    column->addWidget(make_label(heading, theme::FONT_HEADING, theme::TEXT_PRIMARY, this));
    auto* note = make_label(text("sidebar.coming_soon"), theme::FONT_BODY, theme::TEXT_SECONDARY, this);
    note->setWordWrap(true);
    column->addSpacing(theme::PAD_LG);
    column->addWidget(note);
    column->addStretch(1);
}

}  // namespace domain_quorvel::gui
