#pragma once
// Helpers of the window's tests: a data directory of its own, the language,
// and waiting on the event loop without sleeping for seconds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <string>

#include "core/foundation/config.hpp"
#include "core/i18n/i18n.hpp"
#include "gui/timings.hpp"
#include "support/test_support.hpp"

namespace dq_test {

// Processes events until `done` holds or `timeout_ms` pass; true when it holds.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000) {
    return QTest::qWaitFor(done, timeout_ms);
}

// Runs the event loop for `ms` milliseconds (of test time: short).
inline void pump(int ms = 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ms > 0) QTest::qWait(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A data directory and settings of the test's own, in `language`; the window's
// delays run at `delay_scale` of their length. Restores English and real delays.
class GuiHome {
public:
    explicit GuiHome(const std::string& language = "en", double delay_scale = 1.0)
        : home_env_("DOMAIN_QUORVEL_HOME", dir_.path().string()), language_env_("DOMAIN_QUORVEL_LANGUAGE", language) {
        domain_quorvel::config::initialize_at(dir_.path());
        domain_quorvel::config::settings().LANGUAGE = language;
        domain_quorvel::config::ensure_dirs();
        domain_quorvel::config::init_language();
        domain_quorvel::gui::set_delay_scale(delay_scale);
    }
    ~GuiHome() {
        domain_quorvel::gui::set_delay_scale(1.0);
        domain_quorvel::i18n::set_language("en");
    }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedEnv home_env_;
    ScopedEnv language_env_;
};

}  // namespace dq_test
