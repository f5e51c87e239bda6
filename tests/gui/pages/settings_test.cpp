#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/settings_store.hpp"
#include "core/i18n/i18n.hpp"
#include "core/purchase/providers.hpp"
#include "core/reports/updater.hpp"
#include "fakes/fake_update_server.hpp"
#include "gui/pages/settings_page.hpp"
#include "page_fixture.hpp"

using namespace domain_quorvel;
using namespace domain_quorvel::gui;
namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char* key) {
    const char* value = std::getenv(key);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The settings file's value of `key` as the loader reads it.
std::optional<std::string> file_value(const std::string& key) {
    std::error_code ec;
    if (!fs::exists(config::paths().ENV_FILE, ec)) return std::nullopt;
    for (const auto& [k, v] : config::parse_env_text(dq_test::read_file(config::paths().ENV_FILE)))
        if (k == key) return v;
    return std::nullopt;
}

// A window on the settings page; every variable the page writes comes back afterwards.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        for (const char* key : {"DOMAIN_QUORVEL_PROVIDER", "HOSTINGER_AFFILIATE_TAG", "NAMECHEAP_AFFILIATE_TAG",
                                "DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", "DOMAIN_QUORVEL_EXPIRY_CHECK_MINS", "AI_PROVIDER",
                                "ANTHROPIC_API_KEY", "OPENAI_API_KEY", "TMPDIR", "DOMAIN_QUORVEL_UPDATE_URL"}) {
            kept_.push_back(std::make_unique<dq_test::ScopedEnv>(key, env(key)));
        }
        w_ = std::make_unique<dq_test::WindowOverFakes>();
        w_->window->navigate_to(QStringLiteral("settings"));
        page_ = static_cast<SettingsPage*>(w_->window->page(QStringLiteral("settings")));
    }
    QString status() const { return w_->status(); }
    QString level() const { return w_->window->status_bar->level(); }

    std::vector<std::unique_ptr<dq_test::ScopedEnv>> kept_;
    std::unique_ptr<dq_test::WindowOverFakes> w_;
    SettingsPage* page_ = nullptr;
};

// Saves reach the file and the running configuration; the process environment,
// which workers' libraries read, is never changed while the window runs.
TEST_F(SettingsTest, EachSaveWritesTheFileAndTheConfigurationNotTheEnvironment) {
    ASSERT_NE(page_, nullptr);
    const auto ai_provider_before = env("AI_PROVIDER");
    const auto tag_before = env("HOSTINGER_AFFILIATE_TAG");
    const auto language_before = env("DOMAIN_QUORVEL_LANGUAGE");
    page_->ai_provider_menu()->setCurrentText(QStringLiteral("ChatGPT (OpenAI)"));
    page_->pick_ai_provider(QStringLiteral("ChatGPT (OpenAI)"));
    EXPECT_EQ(file_value("AI_PROVIDER"), "openai");
    EXPECT_EQ(env("AI_PROVIDER"), ai_provider_before);
    EXPECT_EQ(config::settings().AI_PROVIDER, "openai");
    EXPECT_EQ(status(), "AI provider set to ChatGPT (OpenAI)");

    // Registrars: Namecheap's tag comes into the entry, Cloudflare (no tag key) empties it
    // and a tag saved then writes nothing.
    qputenv("NAMECHEAP_AFFILIATE_TAG", "nc-tag");
    page_->pick_provider(QStringLiteral("Namecheap"));
    EXPECT_EQ(file_value("DOMAIN_QUORVEL_PROVIDER"), "namecheap");
    EXPECT_EQ(config::settings().DOMAIN_PROVIDER, "namecheap");
    EXPECT_EQ(page_->affiliate_entry()->text(), "nc-tag");
    EXPECT_EQ(status(), "Provider set to Namecheap");
    page_->provider_menu()->setCurrentText(QStringLiteral("Cloudflare"));
    page_->pick_provider(QStringLiteral("Cloudflare"));
    EXPECT_EQ(page_->affiliate_entry()->text(), "");
    page_->affiliate_entry()->setText(QStringLiteral("lost"));
    const std::string before = dq_test::read_file(config::paths().ENV_FILE);
    page_->save_affiliate_tag();
    EXPECT_EQ(status(), "Affiliate tag saved");
    EXPECT_EQ(dq_test::read_file(config::paths().ENV_FILE), before);
    page_->provider_menu()->setCurrentText(QStringLiteral("Hostinger"));
    page_->affiliate_entry()->setText(QStringLiteral("  my-tag "));
    page_->save_affiliate_tag();
    EXPECT_EQ(file_value("HOSTINGER_AFFILIATE_TAG"), "my-tag");
    EXPECT_EQ(env("HOSTINGER_AFFILIATE_TAG"), tag_before);
    EXPECT_EQ(config::setting_text("HOSTINGER_AFFILIATE_TAG"), "my-tag");
    EXPECT_NE(purchase::get_purchase_link("brand.com", "hostinger").find("ref=my-tag"),
              std::string::npos);

    // Arabic: the file says "ar" and the restart message is already Arabic.
    page_->pick_language(QString::fromUtf8("العربية"));
    EXPECT_EQ(file_value("DOMAIN_QUORVEL_LANGUAGE"), "ar");
    EXPECT_EQ(env("DOMAIN_QUORVEL_LANGUAGE"), language_before);
    EXPECT_EQ(config::settings().LANGUAGE, "ar");
    EXPECT_EQ(status().toStdString(), i18n::t("settings.restart_msg"));
    EXPECT_EQ(level(), "warning");
    EXPECT_NE(status(), "Language changed. Please restart the app for full effect.");
}

TEST_F(SettingsTest, NotificationNumbersAreWholeAndAtLeastOne) {
    struct Case {
        const char* days;
        const char* minutes;
        std::optional<std::string> saved_days, saved_minutes;
    };
    const Case cases[] = {
        {"0", "-5", "1", "1"},
        {" +14 ", "90", "14", "90"},
        {"7", "abc", std::nullopt, std::nullopt},
        {"", "60", std::nullopt, std::nullopt},
        {"3.5", "60", std::nullopt, std::nullopt},
        {"99999999999999", "60", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.days) + " / " + c.minutes);
        fs::remove(config::paths().ENV_FILE);
        config::settings().EXPIRY_WARN_DAYS = 30;
        page_->warn_days_entry()->setText(QString::fromUtf8(c.days));
        page_->check_mins_entry()->setText(QString::fromUtf8(c.minutes));
        QTest::keyClick(page_->warn_days_entry(), Qt::Key_Return);
        EXPECT_EQ(file_value("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS"), c.saved_days);
        EXPECT_EQ(file_value("DOMAIN_QUORVEL_EXPIRY_CHECK_MINS"), c.saved_minutes);
        if (c.saved_days) {
            EXPECT_EQ(config::settings().EXPIRY_WARN_DAYS, std::stoi(*c.saved_days));
            EXPECT_EQ(config::settings().EXPIRY_CHECK_INTERVAL, std::stoi(*c.saved_minutes));
            EXPECT_EQ(status(), "Notification settings saved");
            EXPECT_EQ(page_->warn_days_entry()->text(), QString::fromUtf8(c.days)) << "the entry keeps what was typed";
        } else {
            EXPECT_EQ(config::settings().EXPIRY_WARN_DAYS, 30);
            EXPECT_EQ(status(), "Invalid number");
            EXPECT_EQ(level(), "error");
        }
    }
}

TEST_F(SettingsTest, AFailedFileWriteChangesNothingAndSaysSo) {
    // A directory where the settings file should be: it can be neither read nor written.
    fs::create_directories(config::paths().ENV_FILE);
    qputenv("ANTHROPIC_API_KEY", "old-key");
    config::settings().ANTHROPIC_API_KEY = "old-key";
    page_->anthropic_entry()->setText(QStringLiteral("sk-ant-new-secret"));
    page_->save_anthropic_key();
    EXPECT_EQ(env("ANTHROPIC_API_KEY"), "old-key");
    EXPECT_EQ(config::settings().ANTHROPIC_API_KEY, "old-key");
    EXPECT_TRUE(status().startsWith("Could not save settings: ")) << status().toStdString();
    EXPECT_FALSE(status().contains("new-secret"));
    EXPECT_EQ(level(), "error");

    config::settings().EXPIRY_WARN_DAYS = 30;
    page_->warn_days_entry()->setText(QStringLiteral("9"));
    page_->save_notifications();
    EXPECT_EQ(config::settings().EXPIRY_WARN_DAYS, 30);
    EXPECT_NE(env("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS"), "9");
    EXPECT_TRUE(status().startsWith("Could not save settings: "));
}

TEST_F(SettingsTest, KeysStayMaskedAndOutOfStatusMessages) {
    EXPECT_EQ(page_->anthropic_entry()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page_->openai_entry()->echoMode(), QLineEdit::Password);
    page_->toggle_key_visibility();
    EXPECT_EQ(page_->anthropic_entry()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(page_->visibility_button()->text(), "Hide");
    EXPECT_EQ(page_->openai_entry()->echoMode(), QLineEdit::Password);
    page_->toggle_key_visibility();
    EXPECT_EQ(page_->anthropic_entry()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page_->visibility_button()->text(), "Show");

    page_->openai_entry()->setText(QStringLiteral(" sk-open-secret "));
    QTest::keyClick(page_->openai_entry(), Qt::Key_Return);
    EXPECT_EQ(file_value("OPENAI_API_KEY"), "sk-open-secret");
    EXPECT_EQ(config::settings().OPENAI_API_KEY, "sk-open-secret");
    EXPECT_EQ(status(), "OpenAI API key saved");
    // A saved key is masked wherever a later log line would carry it.
    std::string logged;
    log::set_sink([&](std::string_view line) { logged += line; });
    log::Logger("settings.test").error("request with {}", "sk-open-secret");
    log::set_sink({});
    EXPECT_EQ(logged.find("sk-open-secret"), std::string::npos) << logged;

    // An empty key is saved as an empty line value.
    page_->anthropic_entry()->clear();
    page_->save_anthropic_key();
    EXPECT_EQ(file_value("ANTHROPIC_API_KEY"), "");
    EXPECT_EQ(config::settings().ANTHROPIC_API_KEY, "");
    EXPECT_EQ(status(), "Claude API key saved");
}

// ---- Software update ------------------------------------------------------------------------

// A ZIP archive of files (name, content, executable) built with libzip; returns its bytes.
std::string make_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& files) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const auto& [name, data] : files) {
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         (0100755u) << 16);
    }
    if (zip_close(za) != 0) throw std::runtime_error("zip_close failed");
    return dq_test::read_file(path);
}

class UpdateCardTest : public SettingsTest {
protected:
    UpdateCardTest() {
        config::settings().UPDATE_CHECK_URL = host_.manifest_url();
        qputenv("TMPDIR", QByteArray::fromStdString(tmp_.path().string()));
    }
    void set_manifest(const std::string& extra) {
        host_.set_manifest(200, R"({"version": "9.0.0", "download_url": ")" + host_.archive_url() + "\"" + extra + "}");
    }
    void check() {
        page_->check_button()->click();
        EXPECT_FALSE(page_->check_button()->isEnabled());
        ASSERT_TRUE(dq_test::wait_until([&] { return page_->check_button()->isEnabled(); }));
    }
    // Clicks Download and waits for its outcome.
    void download() {
        ASSERT_TRUE(page_->download_button()->isEnabled());
        page_->download_button()->click();
        EXPECT_EQ(page_->download_status()->text(), "Downloading...");
        ASSERT_TRUE(dq_test::wait_until([&] { return page_->download_status()->text() != "Downloading..."; }));
    }
    dq_fakes::FakeUpdateServer host_;
    dq_test::TempDir tmp_;
};

TEST_F(UpdateCardTest, CheckOutcomes) {
    EXPECT_FALSE(page_->update_info()->isVisibleTo(page_));
    host_.set_manifest(500, "oops");
    check();
    EXPECT_EQ(page_->update_status()->text(), "Could not check for updates");
    host_.set_manifest(200, R"({"version": "1.1.0"})");
    check();
    EXPECT_EQ(page_->update_status()->text(), "You're on the latest version!");
    EXPECT_FALSE(page_->update_info()->isVisibleTo(page_));

    host_.set_manifest(200, R"({"version": "2.0.0", "size_mb": 12.5, "release_notes": "Faster checks"})");
    check();
    EXPECT_TRUE(page_->update_info()->isVisibleTo(page_));
    EXPECT_EQ(page_->update_status()->text(), "");
    EXPECT_EQ(page_->new_version_label()->text(), "New Version: v2.0.0");
    EXPECT_EQ(page_->size_label()->text(), "Download size: 12.5 MB");
    EXPECT_EQ(page_->release_notes()->toPlainText(), "Faster checks");
    EXPECT_TRUE(page_->download_button()->isEnabled());
    EXPECT_FALSE(page_->install_button()->isEnabled());

    // A failed check later leaves the shown update alone.
    host_.set_manifest(500, "oops");
    check();
    EXPECT_TRUE(page_->update_info()->isVisibleTo(page_));
    EXPECT_EQ(page_->new_version_label()->text(), "New Version: v2.0.0");

    // The start-up toast hands the manifest over without a new check.
    const auto asked = host_.user_agents().size();
    ASSERT_TRUE(QMetaObject::invokeMethod(page_, "show_update_available", Qt::DirectConnection,
                                          Q_ARG(QString, QStringLiteral(R"({"version": "3.0.0"})"))));
    EXPECT_EQ(host_.user_agents().size(), asked);
    EXPECT_EQ(page_->new_version_label()->text(), "New Version: v3.0.0");
    EXPECT_EQ(page_->size_label()->text(), "Download size: ? MB");
    EXPECT_EQ(page_->release_notes()->toPlainText(), "");
    EXPECT_TRUE(page_->release_notes()->isReadOnly());
}

TEST_F(UpdateCardTest, OnlyAMatchingDigestEnablesInstall) {
    const std::string bytes = make_zip(tmp_ / "built.zip", {{"domainquorvel", "new"}});
    const std::string digest = reports::file_sha256(tmp_ / "built.zip");
    host_.set_archive(bytes);
    struct Case {
        std::string manifest_extra;
        int archive_status;
        const char* outcome;
        bool install;
    };
    const Case cases[] = {
        {"", 200, "SHA-256 verification failed — try again", false},
        {R"(, "sha256": "")", 200, "SHA-256 verification failed — try again", false},
        {R"(, "sha256": ")" + std::string(64, '0') + "\"", 200,
         "SHA-256 verification failed — try again", false},
        {R"(, "sha256": ")" + digest + "\"", 404, "Download failed: HTTP 404 from ",
         false},  // with its reason
        {R"(, "sha256": ")" + digest + "\"", 200, "Download complete! Click to install.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest_extra + " " + std::to_string(c.archive_status));
        set_manifest(c.manifest_extra);
        host_.set_archive(bytes, false, c.archive_status);
        check();
        download();
        EXPECT_TRUE(page_->download_status()->text().startsWith(QString::fromUtf8(c.outcome)))
            << page_->download_status()->text().toStdString();
        EXPECT_EQ(page_->install_button()->isEnabled(), c.install);
        EXPECT_EQ(page_->download_button()->isEnabled(), !c.install);
        ASSERT_NE(page_->progress_bar(), nullptr);
        if (c.install) EXPECT_EQ(page_->progress_bar()->value(), page_->progress_bar()->maximum());
        // In a folder of its own in the temporary directory, readable by the user only.
        ASSERT_TRUE(page_->downloaded_archive());
        const fs::path archive = *page_->downloaded_archive();
        EXPECT_EQ(archive.filename(), reports::UPDATE_ARCHIVE_NAME);
        EXPECT_EQ(archive.parent_path().parent_path(), tmp_.path());
        EXPECT_EQ(fs::status(archive.parent_path()).permissions() & fs::perms::mask,
                  fs::perms::owner_all);
        EXPECT_TRUE(fs::exists(archive) || c.archive_status != 200);
    }
    EXPECT_FALSE(fs::exists(tmp_ / std::string(reports::UPDATE_ARCHIVE_NAME)))
        << "never at a fixed name";
}

// The PID of a process that has already ended: the swap script need not wait.
long finished_pid() {
    QProcess done;
    done.start(QStringLiteral("true"), {});
    done.waitForStarted();
    const long pid = static_cast<long>(done.processId());
    done.waitForFinished();
    return pid;
}

TEST_F(UpdateCardTest, InstallSwapsTheProgramAndStartsTheNewOne) {
    const fs::path app_dir = tmp_ / "installed";
    fs::create_directories(app_dir);
    tmp_.write("installed/domainquorvel", "old program");
    const std::string program = "#!/bin/sh\necho \"started in $(pwd)\" > started.txt\n";
    const std::string bytes = make_zip(tmp_ / "built.zip", {{"domainquorvel", program}});
    host_.set_archive(bytes);
    set_manifest(R"(, "sha256": ")" + reports::file_sha256(tmp_ / "built.zip") + "\"");
    check();
    download();
    ASSERT_TRUE(page_->install_button()->isEnabled());

    page_->set_install_target({app_dir, app_dir / "_update_staging", "domainquorvel", finished_pid()});
    bool asked = false;
    page_->set_install_confirmation([&] {
        asked = true;
        return false;
    });
    page_->install_button()->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w_->window->isVisible()) << "Cancel installs nothing";
    EXPECT_FALSE(fs::exists(app_dir / "_update_staging"));

    page_->set_install_confirmation([] { return true; });
    page_->install_button()->click();
    EXPECT_FALSE(w_->window->isVisible());
    ASSERT_TRUE(dq_test::wait_until([&] { return fs::exists(app_dir / "started.txt"); }, 10000));
    ASSERT_TRUE(dq_test::wait_until([&] { return dq_test::read_file(app_dir / "started.txt").find('\n') != std::string::npos; }));
    EXPECT_EQ(dq_test::read_file(app_dir / "started.txt"), "started in " + app_dir.string() + "\n");
    EXPECT_EQ(dq_test::read_file(app_dir / "domainquorvel"), program);
    EXPECT_FALSE(fs::exists(app_dir / "_update_staging"));
}

TEST_F(UpdateCardTest, InstallChecksTheDigestAgainAndThenRemovesTheDownload) {
    const std::string bytes = make_zip(tmp_ / "built.zip", {{"domainquorvel", "new"}});
    host_.set_archive(bytes);
    set_manifest(R"(, "sha256": ")" + reports::file_sha256(tmp_ / "built.zip") + "\"");
    const fs::path app_dir = tmp_ / "app";
    fs::create_directories(app_dir);
    page_->set_install_target(
        {app_dir, app_dir / "_update_staging", "domainquorvel", finished_pid()});
    page_->set_install_confirmation([] { return true; });
    check();
    download();
    ASSERT_TRUE(page_->install_button()->isEnabled());
    const fs::path archive = *page_->downloaded_archive();

    // Changed between the download and the install: nothing is unpacked.
    make_zip(archive, {{"domainquorvel", "swapped"}});
    page_->install_button()->click();
    EXPECT_EQ(page_->download_status()->text(),
              "Install failed: SHA-256 verification failed; the update was not installed");
    EXPECT_FALSE(fs::exists(app_dir / "_update_staging"));
    EXPECT_TRUE(w_->window->isVisible());

    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    page_->install_button()->click();
    EXPECT_FALSE(w_->window->isVisible());
    EXPECT_FALSE(fs::exists(archive.parent_path())) << "the download folder goes once staged";
}

TEST_F(UpdateCardTest, AFailedInstallSaysWhyAndKeepsTheWindow) {
    host_.set_archive("PK\x03\x04 not a zip archive");
    const fs::path archive = tmp_.write("broken.zip", "PK\x03\x04 not a zip archive");
    set_manifest(R"(, "sha256": ")" + reports::file_sha256(archive) + "\"");
    check();
    download();
    ASSERT_TRUE(page_->install_button()->isEnabled());
    page_->set_install_target({tmp_ / "app", tmp_ / "app" / "_update_staging", "domainquorvel", finished_pid()});
    page_->set_install_confirmation([] { return true; });
    page_->install_button()->click();
    EXPECT_TRUE(page_->download_status()->text().startsWith("Install failed: ")) << page_->download_status()->text().toStdString();
    EXPECT_TRUE(page_->install_button()->isEnabled());
    EXPECT_TRUE(w_->window->isVisible());
}

}  // namespace
