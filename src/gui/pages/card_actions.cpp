/*
 * Carries out the watchlist and buy actions of a result card. open_add_to_watchlist opens the add
 * dialog and keeps it open on Save. Its save callback sets a busy status and passes the dialog's
 * result to add_in_background, which stores the name with its estimated value on a worker through
 * a WatchlistManager of its own. Success or failure comes back through callbacks that update the
 * status bar and, if the dialog still exists, call its finish_save or show_error.
 * attach_card_actions binds both actions into a card's input.
 */
#include "gui/pages/card_actions.hpp"

#include <QPointer>

#include <memory>

#include "core/portfolio/add_with_estimate.hpp"
#include "core/portfolio/watchlist.hpp"
#include "core/purchase/providers.hpp"
#include "gui/app.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/widgets/add_watchlist_dialog.hpp"
#include "gui/widgets/domain_card.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {

void add_in_background(QObject* context, const WatchlistDialogResult& wanted,
                       std::function<void()> added,
                       std::function<void(const std::string& message)> failed) {
    // The lambda captures standard-string copies of the dialog's fields rather than the result,
    // which is only a reference, so the worker never reads the GUI thread's object.
    run_in_background(
        context,
        [name = wanted.domain.toStdString(), priority = wanted.priority,
         tags = wanted.tags.toStdString(),
         notes = wanted.notes.toStdString()](const BackgroundTask&) {
            // Each add opens its own store on the worker and closes it after the name has been
            // added.
            portfolio::WatchlistManager store;
            portfolio::AddOptions options;
            options.priority = priority;
            options.tags = tags;
            options.notes = notes;
            portfolio::add_with_estimate(store, name, options);
            store.close();
        },
        std::move(added), std::move(failed));
}

void open_add_to_watchlist(DomainQuorvelApp* app, const QString& domain,
                           std::function<void()> added) {
    // The dialog stays open until the store has taken the name; the store is
    // written on a worker, so a store locked by another program never holds
    // up the window.
    auto opened = std::make_shared<QPointer<AddToWatchlistDialog>>();
    // The save callback is built before the dialog exists, so it reaches the dialog through the
    // shared slot `opened`, which is filled right after construction; the QPointer in it goes null
    // once the dialog is deleted.
    auto* dialog = new AddToWatchlistDialog(
        app, domain, [app, added, opened](const WatchlistDialogResult& result) {
            // The guarded pointer is read when Save is pressed and copied into both outcome
            // callbacks, which test it before touching the dialog, because the worker may answer
            // after the dialog has gone.
            const QPointer<AddToWatchlistDialog> open = *opened;
            app->status_bar->set_status(
                filled_text("words.adding", {{"domain", isolated(result.domain)}}),
                QStringLiteral("active"));
            add_in_background(
                app, result,
                [app, added, open, name = result.domain] {
                    app->status_bar->set_status(
                        filled_text("words.added_to", {{"domain", isolated(name)}}),
                        QStringLiteral("success"));
                    if (open) open->finish_save();
                    if (added) added();
                },
                [app, open](const std::string& message) {
                    // The dialog stays open with the reason (a name already watched, a locked
                    // store).
                    const QString error = error_text(QString::fromStdString(message));
                    app->status_bar->set_status(error, QStringLiteral("error"));
                    if (open) open->show_error(error);
                });
        });
    *opened = dialog;
    // Keeps the dialog up after Save, so that finish_save or show_error can act on it once the
    // worker answers.
    dialog->keep_open_on_save();
    dialog->open();
}

void buy_domain(const QString& domain) {
    open_in_browser(purchase::get_purchase_link(domain.toStdString()));
}

// Both actions capture app and added by value, so they stay valid for as long as the card holds
// the functions.
void attach_card_actions(DomainCardInput& input, DomainQuorvelApp* app,
                         std::function<void()> added) {
    input.on_add_watchlist = [app, added](const QString& domain) {
        open_add_to_watchlist(app, domain, added);
    };
    input.on_buy = [](const QString& domain) { buy_domain(domain); };
}

}  // namespace domain_quorvel::gui
