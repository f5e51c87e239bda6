#pragma once
// A window over loopback WHOIS and RDAP fakes, in a data directory of its own.

#include <QPushButton>

#include <memory>

#include "fakes/fake_rdap_server.hpp"
#include "fakes/fake_whois_server.hpp"
#include "gui/app.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/window_geometry.hpp"
#include "gui_test_support.hpp"

namespace dq_test {

inline const char* const REGISTERED_REPLY =
    "Domain Name: EXAMPLE.COM\r\n"
    "Registrar: Example Registrar, Inc.\r\n"
    "Creation Date: 1995-08-14T04:00:00Z\r\n"
    "Registry Expiry Date: 2030-08-13T04:00:00Z\r\n";
inline const char* const FREE_REPLY = "No match for domain.\r\n";

class WindowOverFakes {
public:
    explicit WindowOverFakes(const std::string& language = "en")
        : whois_env_("DOMAIN_QUORVEL_WHOIS_SERVER", whois.address()),
          rdap_env_("DOMAIN_QUORVEL_RDAP_URL", rdap.url()),
          home_(language) {
        whois.set_default_reply(FREE_REPLY);
        window = std::make_unique<domain_quorvel::gui::DomainQuorvelApp>(
            domain_quorvel::gui::AppOptions{.start_checks = false});
        // The start size, as on a screen with room for it (the offscreen one is smaller).
        window->resize(domain_quorvel::gui::WINDOW_START);
        window->show();
        pump();
    }
    // The window goes first, then its tasks are ended before the fakes, the
    // environment and the data directory they may still use.
    ~WindowOverFakes() {
        window.reset();
        domain_quorvel::gui::tasks().shutdown(std::chrono::seconds(10));
    }
    WindowOverFakes(const WindowOverFakes&) = delete;
    WindowOverFakes& operator=(const WindowOverFakes&) = delete;

    QString status() const { return window->status_bar->message(); }

    dq_fakes::FakeWhoisServer whois;
    dq_fakes::FakeRdapServer rdap;

private:
    ScopedEnv whois_env_, rdap_env_;
    GuiHome home_;

public:
    std::unique_ptr<domain_quorvel::gui::DomainQuorvelApp> window;
};

}  // namespace dq_test
