#pragma once
// A page whose content comes in a later release: it says so, and navigation to
// it works end to end.

#include "gui/base_page.hpp"

namespace domain_quorvel::gui {

class ComingSoonPage : public BasePage {
    Q_OBJECT
public:
    ComingSoonPage(QWidget* parent, DomainQuorvelApp* app, const QString& page_name, const QString& page_title,
                   const QString& heading);
};

}  // namespace domain_quorvel::gui
