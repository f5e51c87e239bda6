#include "gui/pages/settings_page.hpp"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <utility>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/platform/platform.hpp"
#include "core/foundation/settings_store.hpp"
#include "core/i18n/i18n.hpp"
#include "core/purchase/providers.hpp"
#include "core/reports/updater.hpp"
#include "gui/app.hpp"
#include "gui/shell/status_bar.hpp"
#include "gui/tasks.hpp"
#include "gui/ui.hpp"
#include "gui/words.hpp"

namespace domain_quorvel::gui {
namespace fs = std::filesystem;

namespace {

const QString ENGLISH =
    QStringLiteral("English");  // as written: a language is named in its own words
const QString ARABIC = QString::fromUtf8("العربية");
const QString CLAUDE = QStringLiteral("Claude (Anthropic)");  // as written: a product's name
const QString OPENAI = QStringLiteral("ChatGPT (OpenAI)");    // as written: a product's name

QString language_display(const std::string& code) { return code == "ar" ? ARABIC : ENGLISH; }
std::string language_code(const QString& display) { return display == ARABIC ? "ar" : "en"; }

std::string provider_key(const QString& display) {
    auto found = purchase::PROVIDER_KEY_BY_NAME.find(display.toStdString());
    return found == purchase::PROVIDER_KEY_BY_NAME.end() ? "hostinger" : std::string(found->second);
}

// The value of settings variable `key` (saved during this run, else from the
// environment), empty when unset.
QString environment(std::string_view key) {
    if (key.empty()) return {};
    return QString::fromStdString(config::setting_text(key));
}

// A base-10 whole number with optional blanks around it and an optional sign.
std::optional<int> whole_number(const QString& entry) {
    const std::string text = entry.trimmed().toStdString();
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || !std::isdigit(static_cast<unsigned char>(text.back())))
        return std::nullopt;
    if (errno == ERANGE || value > 1'000'000'000L || value < -1'000'000'000L) return std::nullopt;
    return static_cast<int>(value);
}

QString manifest_text(const nlohmann::json& manifest, const char* field, const QString& absent) {
    auto found = manifest.find(field);
    if (found == manifest.end() || found->is_null()) return absent;
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

// A card title: FONT_SUBHEAD, anchored by direction, PAD_LG around, PAD_MD below.
void add_title(QVBoxLayout* column, const QString& title) {
    auto* label = make_label(title, theme::FONT_SUBHEAD, theme::TEXT_PRIMARY);
    label->setAlignment(anchor() | Qt::AlignVCenter);
    label->setContentsMargins(theme::PAD_LG, theme::PAD_LG, theme::PAD_LG, 0);
    column->addWidget(label);
    column->addSpacing(theme::PAD_MD);
}

// A row packed in the reading direction, PAD_LG at the sides; `below` pixels under it.
QHBoxLayout* add_row(QWidget* card, QVBoxLayout* column, int above, int below) {
    auto* row_widget = new QWidget(card);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(theme::PAD_LG, above, theme::PAD_LG, below);
    row->setSpacing(theme::PAD_SM);
    column->addWidget(row_widget);
    return row;
}

QLabel* caption(const QString& text_value) {
    return make_label(text_value, theme::FONT_SMALL, theme::TEXT_SECONDARY);
}

QLabel* anchored_caption(QVBoxLayout* column, const QString& text_value, int above) {
    auto* label = caption(text_value);
    label->setAlignment(anchor() | Qt::AlignVCenter);
    label->setContentsMargins(theme::PAD_LG, above, theme::PAD_LG, 0);
    column->addWidget(label);
    return label;
}

QComboBox* option_menu(const QStringList& items, const QString& current, const QString& name,
                       int width) {
    auto* menu = new QComboBox;
    menu->addItems(items);
    menu->setCurrentText(current);
    menu->setFont(token_font(theme::FONT_BODY));
    menu->setFixedSize(width, 36);
    menu->setAccessibleName(name);
    return menu;
}

QLineEdit* entry(const QString& value, const QString& name, int height) {
    auto* line = new QLineEdit(value);
    line->setFont(token_font(theme::FONT_BODY));
    line->setFixedHeight(height);
    line->setAccessibleName(name);
    return line;
}

// A key entry: every character shown as "*"; nothing can be copied out of it.
QLineEdit* key_entry(const char* env_key, const QString& placeholder, const QString& name) {
    auto* line = entry(environment(env_key), name, 38);
    line->setEchoMode(QLineEdit::Password);
    line->setPlaceholderText(placeholder);
    line->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    style_only(line, QStringLiteral("lineedit-password-character: 42;"));
    return line;
}

QPushButton* save_button(int height, const QString& name) {
    auto* button = make_button(text("settings.save"), ButtonKind::primary, theme::FONT_BODY_BOLD);
    button->setFixedSize(70, height);
    button->setAccessibleName(name);
    return button;
}

// A card with its title; returns the column to fill.
QVBoxLayout* titled_card(const QString& title, QWidget** card) {
    *card = make_card();
    auto* column = new QVBoxLayout(*card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    add_title(column, title);
    return column;
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent, DomainQuorvelApp* app)
    : BasePage(parent, app, QStringLiteral("settings"), text("sidebar.settings")) {
    QVBoxLayout* column = scrolling_column(this);
    column->setSpacing(0);
    auto* heading = make_label(text("settings.title"), theme::FONT_HEADING, theme::TEXT_PRIMARY);
    heading->setAlignment(anchor() | Qt::AlignVCenter);
    column->addWidget(heading);
    column->addSpacing(theme::PAD_XL);
    for (QWidget* card : {build_language_card(), build_provider_card(), build_notifications_card(),
                          build_update_card(), build_api_card(), build_about_card()}) {
        column->addWidget(card);
        column->addSpacing(theme::PAD_LG);
    }
    column->addSpacing(theme::PAD_LG);
    column->addStretch(1);
}

// ---- Cards ---------------------------------------------------------------------------------

QWidget* SettingsPage::build_language_card() {
    QWidget* card = nullptr;
    QVBoxLayout* column = titled_card(text("settings.language"), &card);
    QHBoxLayout* row = add_row(card, column, 0, theme::PAD_LG);
    row->addWidget(caption(text("settings.language_label")));
    language_ = option_menu({ENGLISH, ARABIC}, language_display(std::string(i18n::get_language())),
                            text("settings.language_label"), 150);
    row->addWidget(language_);
    row->addStretch(1);
    connect(language_, &QComboBox::textActivated, this, &SettingsPage::pick_language);
    return card;
}

QWidget* SettingsPage::build_provider_card() {
    QWidget* card = nullptr;
    QVBoxLayout* column = titled_card(text("settings.provider"), &card);
    QHBoxLayout* row = add_row(card, column, 0, theme::PAD_SM);
    row->addWidget(caption(text("settings.provider_label")));
    QStringList names;
    for (auto name : purchase::PROVIDER_NAMES) names << qs(name);
    auto configured = purchase::PROVIDER_NAME_BY_KEY.find(config::settings().DOMAIN_PROVIDER);
    const QString current = configured == purchase::PROVIDER_NAME_BY_KEY.end()
                                ? QStringLiteral("Hostinger")  // as written: a vendor's name
                                : qs(configured->second);
    provider_ = option_menu(names, current, text("settings.provider_label"), 220);
    row->addWidget(provider_);
    row->addStretch(1);
    connect(provider_, &QComboBox::textActivated, this, &SettingsPage::pick_provider);

    anchored_caption(column, text("settings.affiliate_tag"), theme::PAD_SM);
    QHBoxLayout* tag_row = add_row(card, column, theme::PAD_SM, theme::PAD_LG);
    const auto& provider = purchase::get_provider(provider_key(current));
    affiliate_ = entry(environment(provider.affiliate_env_key), text("settings.affiliate_tag"), 38);
    affiliate_->setPlaceholderText(text("settings.affiliate_placeholder"));
    add_saved_entry(tag_row, affiliate_, nullptr, text("settings.affiliate_tag"), &SettingsPage::save_affiliate_tag);
    return card;
}

QWidget* SettingsPage::build_notifications_card() {
    QWidget* card = nullptr;
    QVBoxLayout* column = titled_card(text("settings.notifications"), &card);
    auto number_row = [&](const char* key, int value) {
        QHBoxLayout* row = add_row(card, column, 0, theme::PAD_SM);
        row->addWidget(caption(text(key)));
        QLineEdit* line = entry(QString::number(value), text(key), 34);
        line->setFixedWidth(60);
        row->addWidget(line);
        row->addStretch(1);
        connect(line, &QLineEdit::returnPressed, this, &SettingsPage::save_notifications);
        return line;
    };
    warn_days_ = number_row("settings.expiry_warn_days", config::settings().EXPIRY_WARN_DAYS);
    check_mins_ = number_row("settings.check_interval", config::settings().EXPIRY_CHECK_INTERVAL);
    QHBoxLayout* buttons = add_row(card, column, theme::PAD_SM, theme::PAD_LG);
    QPushButton* save = save_button(34, text("settings.notifications"));
    buttons->addWidget(save);
    auto* check_now = make_button(text("settings.check_now"), ButtonKind::plain, theme::FONT_BODY);
    check_now->setMinimumWidth(100);
    check_now->setFixedHeight(34);
    check_now->setAccessibleName(text("settings.check_now"));
    buttons->addWidget(check_now);
    buttons->addStretch(1);
    connect(save, &QPushButton::clicked, this, &SettingsPage::save_notifications);
    connect(check_now, &QPushButton::clicked, this, &SettingsPage::check_expiry_now);
    return card;
}

QWidget* SettingsPage::build_update_card() {
    QWidget* card = nullptr;
    QVBoxLayout* column = titled_card(text("updater.title"), &card);
    QHBoxLayout* version = add_row(card, column, 0, theme::PAD_SM);
    version->addWidget(caption(text("updater.current_version")));
    version->addWidget(make_label(QStringLiteral("v") + qs(VERSION), theme::FONT_BODY_BOLD, theme::SUCCESS));
    version->addStretch(1);

    QHBoxLayout* buttons = add_row(card, column, 0, theme::PAD_SM);
    check_ = make_button(text("updater.check_btn"), ButtonKind::primary, theme::FONT_BODY_BOLD);
    check_->setMinimumWidth(180);
    check_->setFixedHeight(36);
    check_->setAccessibleName(text("updater.check_btn"));
    buttons->addWidget(check_);
    update_status_ = caption(QString());
    update_status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    buttons->addWidget(update_status_, 1);
    connect(check_, &QPushButton::clicked, this, &SettingsPage::check_for_updates);
    column->addSpacing(theme::PAD_SM);

    update_info_ = new QWidget(card);
    info_column_ = new QVBoxLayout(update_info_);
    info_column_->setContentsMargins(theme::PAD_LG, 0, theme::PAD_LG, theme::PAD_SM);
    info_column_->setSpacing(0);
    new_version_ = make_label(QString(), theme::FONT_BODY_BOLD, theme::WARNING);
    new_version_->setAlignment(anchor() | Qt::AlignVCenter);
    new_version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info_column_->addWidget(new_version_);
    info_column_->addSpacing(theme::PAD_SM);
    size_ = caption(QString());
    size_->setAlignment(anchor() | Qt::AlignVCenter);
    info_column_->addWidget(size_);
    info_column_->addSpacing(theme::PAD_SM);
    auto* notes_caption = caption(text("updater.release_notes"));
    notes_caption->setAlignment(anchor() | Qt::AlignVCenter);
    info_column_->addWidget(notes_caption);
    info_column_->addSpacing(2);
    notes_ = new QPlainTextEdit(update_info_);
    notes_->setReadOnly(true);
    notes_->setFont(token_font(theme::FONT_SMALL));
    notes_->setFixedHeight(80);
    notes_->setAccessibleName(text("updater.release_notes"));
    style_only(notes_, QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: %4px;")
                           .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_PRIMARY), qs(theme::BORDER))
                           .arg(theme::RADIUS_SM));
    info_column_->addWidget(notes_);
    info_column_->addSpacing(theme::PAD_SM);

    auto* action_row = new QWidget(update_info_);
    auto* actions = new QHBoxLayout(action_row);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(theme::PAD_SM);
    download_ = make_button(text("updater.download_btn"), ButtonKind::primary, theme::FONT_BODY_BOLD);
    download_->setMinimumWidth(160);
    download_->setFixedHeight(36);
    download_->setAccessibleName(text("updater.download_btn"));
    // "&" would mark a shortcut letter; doubled it shows as itself.
    install_ = make_button(text("updater.install_btn").replace(QLatin1Char('&'), QStringLiteral("&&")),
                           ButtonKind::primary, theme::FONT_BODY_BOLD);
    install_->setMinimumWidth(180);
    install_->setFixedHeight(36);
    install_->setAccessibleName(text("updater.install_btn"));
    style_only(install_, QStringLiteral("background: %1;").arg(qs(theme::SUCCESS)),
               QStringLiteral("#self:hover { background: #16a34a; }"
                              " #self:disabled { background: %1; color: %2; }")
                   .arg(qs(theme::BG_ELEVATED), qs(theme::TEXT_MUTED)));
    install_->setEnabled(false);
    actions->addWidget(download_);
    actions->addWidget(install_);
    actions->addStretch(1);
    info_column_->addWidget(action_row);
    info_column_->addSpacing(theme::PAD_LG);
    download_status_ = caption(QString());
    download_status_->setAlignment(anchor() | Qt::AlignVCenter);
    download_status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info_column_->addWidget(download_status_);
    info_column_->addSpacing(theme::PAD_SM);
    connect(download_, &QPushButton::clicked, this, &SettingsPage::download_update);
    connect(install_, &QPushButton::clicked, this, &SettingsPage::install_update);
    update_info_->hide();
    column->addWidget(update_info_);
    return card;
}

QWidget* SettingsPage::build_api_card() {
    QWidget* card = nullptr;
    QVBoxLayout* column = titled_card(text("settings.api_config"), &card);
    QHBoxLayout* row = add_row(card, column, 0, theme::PAD_MD);
    row->addWidget(caption(text("settings.ai_provider")));
    ai_provider_ =
        option_menu({CLAUDE, OPENAI}, config::settings().AI_PROVIDER == "openai" ? OPENAI : CLAUDE,
                    text("settings.ai_provider"), 200);
    row->addWidget(ai_provider_);
    row->addStretch(1);
    connect(ai_provider_, &QComboBox::textActivated, this, &SettingsPage::pick_ai_provider);

    anchored_caption(column, text("settings.api_key"), 0);
    QHBoxLayout* claude = add_row(card, column, theme::PAD_SM, theme::PAD_MD);
    anthropic_ =
        key_entry("ANTHROPIC_API_KEY", QStringLiteral("sk-ant-..."), text("settings.api_key"));
    visibility_ = make_button(text("settings.show"), ButtonKind::quiet, theme::FONT_SMALL);
    visibility_->setMinimumWidth(60);
    visibility_->setFixedHeight(38);
    visibility_->setAccessibleName(text("a11y.show_hide_key"));
    connect(visibility_, &QPushButton::clicked, this, &SettingsPage::toggle_key_visibility);
    add_saved_entry(claude, anthropic_, visibility_, text("settings.save_claude_key"),
                    &SettingsPage::save_anthropic_key);

    anchored_caption(column, text("settings.openai_key"), 0);
    QHBoxLayout* openai = add_row(card, column, theme::PAD_SM, theme::PAD_LG);
    openai_ = key_entry("OPENAI_API_KEY", QStringLiteral("sk-..."), text("settings.openai_key"));
    add_saved_entry(openai, openai_, nullptr, text("settings.save_openai_key"),
                    &SettingsPage::save_openai_key);
    return card;
}

QWidget* SettingsPage::build_about_card() {
    QWidget* card = nullptr;
    QVBoxLayout* column = titled_card(text("settings.about"), &card);
    const QString lines[] = {
        filled_text("settings.version", {{"version", isolated(qs(VERSION))}}),
        text("settings.about_tagline"),
        QString(),
        text("settings.about_built"),
        filled_text(
            "settings.config_file",
            {{"path", isolated(QString::fromStdString(config::paths().ENV_FILE.string()))}}),
    };
    for (const QString& line : lines) {
        QLabel* label = line.isEmpty() ? make_label(line, theme::FONT_SMALL, theme::TEXT_MUTED)
                                       : make_label(line, theme::FONT_BODY, theme::TEXT_PRIMARY);
        label->setAlignment(anchor() | Qt::AlignVCenter);
        label->setContentsMargins(theme::PAD_LG, 1, theme::PAD_LG, 1);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addSpacing(theme::PAD_LG);
    return card;
}

void SettingsPage::add_saved_entry(QHBoxLayout* row, QLineEdit* line, QWidget* between,
                                   const QString& save_name, void (SettingsPage::*save)()) {
    row->addWidget(line, 1);
    if (between) row->addWidget(between);
    QPushButton* button = save_button(38, save_name);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, save);
    connect(line, &QLineEdit::returnPressed, this, save);
}

// ---- Saving ----------------------------------------------------------------------------------

void SettingsPage::status(const QString& message, const char* level) {
    if (app && app->status_bar) app->status_bar->set_status(message, QString::fromLatin1(level));
}

bool SettingsPage::write_file(const std::string& key, const std::string& value) {
    try {
        config::_update_env(config::paths().ENV_FILE, key, value);
        return true;
    } catch (const std::exception& e) {
        // The messages name the key and the file, never the value.
        status(filled_text("settings.save_failed", {{"reason", QString::fromUtf8(e.what())}}),
               "error");
        return false;
    }
}

bool SettingsPage::save_setting(const std::string& key, const std::string& value,
                                const std::function<void(config::Settings&)>& apply) {
    if (!write_file(key, value)) return false;
    // Workers under way keep the settings they started with; the process
    // environment, which other threads read, stays as it was at start.
    config::save_setting_text(key, value);
    if (apply) config::change_settings(apply);
    return true;
}

void SettingsPage::pick_language(const QString& display) {
    const std::string code = language_code(display);
    if (!save_setting("DOMAIN_QUORVEL_LANGUAGE", code,
                      [&](config::Settings& s) { s.LANGUAGE = code; }))
        return;
    i18n::set_language(code);
    status(text("settings.restart_msg"), "warning");
}

void SettingsPage::pick_provider(const QString& display) {
    const std::string key = provider_key(display);
    if (!save_setting("DOMAIN_QUORVEL_PROVIDER", key,
                      [&](config::Settings& s) { s.DOMAIN_PROVIDER = key; }))
        return;
    affiliate_->clear();
    affiliate_->setText(environment(purchase::get_provider(key).affiliate_env_key));
    status(filled_text("settings.provider_set", {{"provider", isolated(display)}}), "success");
}

void SettingsPage::save_affiliate_tag() {
    const std::string tag = affiliate_->text().trimmed().toStdString();
    const auto& provider = purchase::get_provider(provider_key(provider_->currentText()));
    if (!provider.affiliate_env_key.empty() &&
        !save_setting(std::string(provider.affiliate_env_key), tag)) {
        return;
    }
    status(text("settings.affiliate_saved"), "success");
}

void SettingsPage::save_notifications() {
    std::optional<int> days = whole_number(warn_days_->text());
    std::optional<int> minutes = whole_number(check_mins_->text());
    if (!days || !minutes) {
        status(text("settings.invalid_number"), "error");
        return;
    }
    const std::string day_text = std::to_string(std::max(1, *days));
    const std::string minute_text = std::to_string(std::max(1, *minutes));
    if (!write_file("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", day_text)) return;
    if (!write_file("DOMAIN_QUORVEL_EXPIRY_CHECK_MINS", minute_text)) return;
    config::save_setting_text("DOMAIN_QUORVEL_EXPIRY_WARN_DAYS", day_text);
    config::save_setting_text("DOMAIN_QUORVEL_EXPIRY_CHECK_MINS", minute_text);
    config::change_settings([&](config::Settings& s) {
        s.EXPIRY_WARN_DAYS = std::max(1, *days);
        s.EXPIRY_CHECK_INTERVAL = std::max(1, *minutes);
    });
    status(text("settings.notifications_saved"), "success");
}

void SettingsPage::check_expiry_now() {
    if (app) app->check_expiry_now();
}

void SettingsPage::pick_ai_provider(const QString& display) {
    const std::string key = display == OPENAI ? "openai" : "claude";
    if (!save_setting("AI_PROVIDER", key, [&](config::Settings& s) { s.AI_PROVIDER = key; }))
        return;
    status(filled_text("settings.ai_provider_set", {{"provider", isolated(display)}}), "success");
}

void SettingsPage::toggle_key_visibility() {
    key_visible_ = !key_visible_;
    anthropic_->setEchoMode(key_visible_ ? QLineEdit::Normal : QLineEdit::Password);
    visibility_->setText(text(key_visible_ ? "settings.hide" : "settings.show"));
}

void SettingsPage::save_key(const char* env_key, QLineEdit* line,
                            std::string config::Settings::*configured, const char* done) {
    std::string key = line->text().trimmed().toStdString();
    // From now on the log masks it wherever it would appear.
    if (!key.empty()) log::add_secret(key);
    if (!save_setting(env_key, key, [&](config::Settings& s) { s.*configured = key; })) return;
    status(text(done), "success");
}

void SettingsPage::save_anthropic_key() {
    save_key("ANTHROPIC_API_KEY", anthropic_, &config::Settings::ANTHROPIC_API_KEY,
             "settings.claude_key_saved");
}

void SettingsPage::save_openai_key() {
    save_key("OPENAI_API_KEY", openai_, &config::Settings::OPENAI_API_KEY,
             "settings.openai_key_saved");
}

// ---- Software update ----------------------------------------------------------------------

void SettingsPage::set_label(QLabel* label, const QString& message, std::string_view colour_token) {
    label->setText(message);
    style_only(label, QStringLiteral("color: %1; background: transparent;").arg(qs(colour_token)));
}

void SettingsPage::check_for_updates() {
    check_->setEnabled(false);
    set_label(update_status_, text("updater.checking"), theme::TEXT_SECONDARY);
    const std::string address = config::settings().UPDATE_CHECK_URL;
    run_in_background(
        this,
        [address](const BackgroundTask& task) {
            return reports::check_for_update(VERSION, address, task.token());
        },
        [this](std::optional<nlohmann::json> manifest) {
            check_->setEnabled(true);
            if (manifest) {
                show_manifest(*manifest);
            } else {
                set_label(update_status_, text("updater.up_to_date"), theme::SUCCESS);
            }
        },
        [this](const std::string&) {
            check_->setEnabled(true);
            set_label(update_status_, text("updater.check_failed"), theme::DANGER);
        });
}

void SettingsPage::show_update_available(const QString& manifest_json) {
    nlohmann::json manifest = nlohmann::json::parse(manifest_json.toStdString(), nullptr, false);
    if (!manifest.is_object()) return;
    show_manifest(manifest);
}

void SettingsPage::show_manifest(const nlohmann::json& manifest) {
    check_->setEnabled(true);
    manifest_ = manifest;
    set_label(update_status_, QString(), theme::TEXT_SECONDARY);
    const QString version = manifest_text(manifest, "version", QStringLiteral("?"));
    new_version_->setText(text("updater.new_version") + QLatin1Char(' ') + isolated(QStringLiteral("v") + version));
    size_->setText(
        text("updater.download_size") + QLatin1Char(' ') +
        filled_text("updater.size_mb",
                    {{"size", isolated(manifest_text(manifest, "size_mb", QStringLiteral("?")))}}));
    notes_->setPlainText(manifest_text(manifest, "release_notes", QString()));
    notes_->setReadOnly(true);
    download_->setEnabled(!config::managed_by_package());
    install_->setEnabled(false);
    if (config::managed_by_package()) {
        // Files under /usr belong to the package manager: it brings the new version.
        set_label(download_status_,
                  filled_text("updater.package_managed", {{"command", isolated(qs(config::PACKAGE_UPDATE_COMMAND))}}),
                  theme::TEXT_SECONDARY);
    }
    update_info_->show();
}

void SettingsPage::download_update() {
    if (!manifest_) return;
    download_->setEnabled(false);
    set_label(download_status_, text("updater.downloading"), theme::TEXT_SECONDARY);
    if (!progress_) {
        progress_ = new QProgressBar(update_info_);
        progress_->setRange(0, 1000);
        progress_->setTextVisible(false);
        progress_->setFixedHeight(8);
        progress_->setAccessibleName(text("updater.downloading"));
        style_only(progress_,
                   QStringLiteral("background: %1; border: none; border-radius: 4px;").arg(qs(theme::BG_ELEVATED)),
                   QStringLiteral("#self::chunk { background: %1; border-radius: 4px; }").arg(qs(theme::PRIMARY)));
        // After the download status label (and the gap below it).
        const int at = info_column_->indexOf(download_status_) + 2;
        info_column_->insertWidget(at, progress_);
        info_column_->insertSpacing(at + 1, theme::PAD_SM);
    }
    progress_->setValue(0);
    progress_->show();

    // A folder of its own that nobody else can write to or guess: the archive is
    // checked after the download and again right before it is unpacked.
    archive_.reset();
    download_folder_.reset();
    try {
        download_folder_ = std::make_unique<reports::UpdateDownloadFolder>();
    } catch (const std::exception& e) {
        downloaded({false, e.what()});
        return;
    }
    archive_ = download_folder_->archive();
    const std::string address = manifest_text(*manifest_, "download_url", QString()).toStdString();
    run_in_background(
        this,
        [this, address, archive = *archive_](const BackgroundTask& task) {
            DownloadOutcome outcome;
            outcome.ok = reports::download_update(
                address, archive,
                [&task, this](std::uint64_t done, std::uint64_t total) {
                    if (total == 0) return;
                    const int value = static_cast<int>(1000.0 * static_cast<double>(done) /
                                                       static_cast<double>(total));
                    post_to(task, this, [this, value] { progress_->setValue(value); });
                },
                task.token(), &outcome.failure);
            return outcome;
        },
        [this](DownloadOutcome outcome) { downloaded(outcome); },
        [this](const std::string& message) {
            downloaded({false, message});
        });
}

void SettingsPage::downloaded(const DownloadOutcome& outcome) {
    if (!outcome.ok) {
        // The reason (an HTTP status, a full disk) says what to do about it.
        set_label(download_status_,
                  outcome.failure.empty()
                      ? text("updater.download_failed")
                      : text("updater.download_failed_reason")
                            .replace(QStringLiteral("{reason}"),
                                     in_own_direction(QString::fromStdString(outcome.failure))),
                  theme::DANGER);
        download_->setEnabled(true);
        return;
    }
    set_label(download_status_, text("updater.verifying"), theme::TEXT_SECONDARY);
    bool verified = false;
    auto digest = manifest_->find("sha256");
    if (digest != manifest_->end() && digest->is_string() && !digest->get<std::string>().empty()) {
        try {
            verified = reports::verify_sha256(*archive_, digest->get<std::string>());
        } catch (const std::exception&) {
            verified = false;
        }
    }
    if (!verified) {
        set_label(download_status_, text("updater.verify_failed"), theme::DANGER);
        download_->setEnabled(true);
        install_->setEnabled(false);
        return;
    }
    progress_->setValue(progress_->maximum());
    set_label(download_status_, text("updater.ready_install"), theme::SUCCESS);
    install_->setEnabled(true);
}

SettingsPage::InstallTarget SettingsPage::effective_install_target() const {
    if (install_target_) return *install_target_;
    InstallTarget target;
    if (platform::IS_WINDOWS) {
        target.app_dir = config::paths().PROJECT_DIR;
    } else {
        // The files to swap are those of the running program, wherever its data lives.
        target.app_dir = fs::path(QCoreApplication::applicationDirPath().toStdString());
    }
    target.staging = target.app_dir / config::paths().UPDATE_STAGING_DIR.filename();
    target.exe_name = reports::default_update_exe_name();
    return target;
}

void SettingsPage::install_update() {
    if (!archive_ || !manifest_) return;
    const bool confirmed =
        confirm_install_ ? confirm_install_()
                         : QMessageBox::question(this, text("updater.title"), text("updater.install_confirm"),
                                                 QMessageBox::Ok | QMessageBox::Cancel,
                                                 QMessageBox::Cancel) == QMessageBox::Ok;
    if (!confirmed) return;
    const InstallTarget target = effective_install_target();
    try {
        auto digest = manifest_->find("sha256");
        reports::extract_verified_update(*archive_,
                                         digest != manifest_->end() && digest->is_string()
                                             ? digest->get<std::string>()
                                             : std::string(),
                                         target.staging);
        download_folder_.reset();  // the staged copy is all the script needs
        archive_.reset();
        const fs::path script =
            target.wait_for_pid != 0
                ? reports::generate_updater_sh(target.app_dir, target.staging, target.exe_name,
                                               target.wait_for_pid)
                : reports::write_updater_script(target.app_dir, target.staging, target.exe_name);
        if (!reports::start_updater(script, target.app_dir))
            throw reports::UpdateError("the updater script could not be started");
    } catch (const std::exception& e) {
        set_label(download_status_, text("updater.install_failed") + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                  theme::DANGER);
        install_->setEnabled(true);
        return;
    }
    // The script waits for this process to end, then swaps the files and starts the new version.
    if (QWidget* window = this->window()) window->close();
}

}  // namespace domain_quorvel::gui
