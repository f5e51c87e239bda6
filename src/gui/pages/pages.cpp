#include "gui/pages/pages.hpp"

namespace domain_quorvel::gui {

BasePage* make_page(const QString& key, QWidget* parent, DomainQuorvelApp* app) {
    (void)key, (void)parent, (void)app;
    return nullptr;
}

}  // namespace domain_quorvel::gui
