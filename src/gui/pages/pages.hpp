#pragma once
// The pages the window builds, by key.

#include <QString>

class QWidget;

namespace domain_quorvel::gui {

class BasePage;
class DomainQuorvelApp;

// The page of `key` built on `parent` (every key of the window has one).
BasePage* make_page(const QString& key, QWidget* parent, DomainQuorvelApp* app);

}  // namespace domain_quorvel::gui
