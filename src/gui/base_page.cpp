#include "gui/base_page.hpp"

#include "core/i18n/i18n.hpp"
#include "gui/ui.hpp"

namespace domain_quorvel::gui {

BasePage::BasePage(QWidget* parent, DomainQuorvelApp* app, QString page_name, QString page_title)
    : QFrame(parent), app(app), page_name_(std::move(page_name)), page_title_(std::move(page_title)) {
    setAttribute(Qt::WA_StyledBackground, true);
    setFrameShape(QFrame::NoFrame);
    style_only(this, QStringLiteral("background: %1; border: none; border-radius: 0;").arg(qs(theme::BG_SURFACE)));
    // A screen reader names the page as the sidebar does, in the current language.
    const std::string label_key = "sidebar." + page_name_.toStdString();
    setAccessibleName(i18n::find_entry(label_key) != nullptr ? text(label_key) : page_title_);
    hide();
}

}  // namespace domain_quorvel::gui
