#pragma once
// What the buttons of a result card do on every page: add the name to the
// watchlist (after the add dialog) and open the registrar's page to buy it.

#include <QString>

#include <functional>

namespace domain_quorvel::gui {

class DomainQuorvelApp;
struct DomainCardInput;

// Opens the add dialog for `domain`; on Save adds the name with its estimated
// value and reports the outcome in the status bar; `added` runs after a success.
void open_add_to_watchlist(DomainQuorvelApp* app, const QString& domain, std::function<void()> added = {});

// Opens the system's web browser on the configured registrar's page for `domain`.
void buy_domain(const QString& domain);

// Wires a card's add and buy buttons to the two actions above.
void attach_card_actions(DomainCardInput& input, DomainQuorvelApp* app, std::function<void()> added = {});

}  // namespace domain_quorvel::gui
