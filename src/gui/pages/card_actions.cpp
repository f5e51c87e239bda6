#include "gui/pages/card_actions.hpp"

#include "core/portfolio/add_with_estimate.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/purchase/providers.hpp"
#include "gui/app.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/domain_card.hpp"

namespace domain_quorvel::gui {

void open_add_to_watchlist(DomainQuorvelApp* app, const QString& domain, std::function<void()> added) {
    auto* dialog = new AddToWatchlistDialog(app, domain, [app, added](const WatchlistDialogResult& result) {
        // One insert and one scoring: short enough for the event loop.
        try {
            portfolio::WatchlistManager store;
            portfolio::AddOptions options;
            options.priority = result.priority;
            options.tags = result.tags.toStdString();
            options.notes = result.notes.toStdString();
            portfolio::add_with_estimate(store, result.domain.toStdString(), options);
            store.close();
        } catch (const std::exception& error) {
            app->status_bar->set_status(QStringLiteral("Error: ") + QString::fromStdString(error.what()),
                                        QStringLiteral("error"));
            return;
        }
        app->status_bar->set_status(QStringLiteral("Added %1 to watchlist").arg(result.domain),
                                    QStringLiteral("success"));
        if (added) added();
    });
    dialog->open();
}

void buy_domain(const QString& domain) { open_in_browser(purchase::get_purchase_link(domain.toStdString())); }

void attach_card_actions(DomainCardInput& input, DomainQuorvelApp* app, std::function<void()> added) {
    input.on_add_watchlist = [app, added](const QString& domain) { open_add_to_watchlist(app, domain, added); };
    input.on_buy = [](const QString& domain) { buy_domain(domain); };
}

}  // namespace domain_quorvel::gui
