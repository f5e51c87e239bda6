#pragma once
// What the buttons of a result card do on every page: add the name to the
// watchlist (after the add dialog) and open the registrar's page to buy it.

#include <QObject>
#include <QString>

#include <functional>
#include <string>

namespace domain_quorvel::gui {

class DomainQuorvelApp;
struct DomainCardInput;
struct WatchlistDialogResult;

// Stores the name of an add dialog with its estimated value on a worker, so
// that a store locked by another program never holds up the window; then
// `added` or `failed` (with the reason) runs on `context`'s thread.
void add_in_background(QObject* context, const WatchlistDialogResult& wanted,
                       std::function<void()> added,
                       std::function<void(const std::string& message)> failed);

// Opens the add dialog for `domain`; on Save adds the name with its estimated
// value and reports the outcome in the status bar; `added` runs after a success.
void open_add_to_watchlist(DomainQuorvelApp* app, const QString& domain,
                           std::function<void()> added = {});

// Opens the system's web browser on the configured registrar's page for `domain`.
void buy_domain(const QString& domain);

// Wires a card's add and buy buttons to the two actions above.
void attach_card_actions(DomainCardInput& input, DomainQuorvelApp* app,
                         std::function<void()> added = {});

}  // namespace domain_quorvel::gui
