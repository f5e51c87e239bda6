#pragma once
// The navigation column: the product's name, one button per page, the credit
// and the version.

#include <QFrame>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <string_view>

class QPushButton;
class QScrollArea;

namespace domain_quorvel::gui {

struct NavItem {
    std::string_view page_key;
    std::string_view label_key;
};

// The sidebar's items, top to bottom (also the order of Ctrl+1 ... Ctrl+0).
inline constexpr std::array<NavItem, 10> NAV_KEYS = {{
    {"dashboard", "sidebar.dashboard"},
    {"checker", "sidebar.checker"},
    {"ai_suggest", "sidebar.ai_suggest"},
    {"intelligence", "sidebar.intelligence"},
    {"watchlist", "sidebar.watchlist"},
    {"analytics", "sidebar.analytics"},
    {"compare", "sidebar.compare"},
    {"expired_scanner", "sidebar.expired_scanner"},
    {"brand_monitor", "sidebar.brand_monitor"},
    {"settings", "sidebar.settings"},
}};

// Where the credit line leads.
inline constexpr std::string_view CREDIT_URL = "https://github.com/domain-quorvel";

class SidebarNavigation : public QFrame {
    Q_OBJECT
public:
    SidebarNavigation(QWidget* parent, std::function<void(const QString&)> navigate);

    // Highlights the item of `page_key`; a key of no item only removes the highlight.
    void set_active(const QString& page_key);

    const QString& active_key() const { return active_; }
    QPushButton* button(const QString& page_key) const;

private:
    void set_look(QPushButton* button, bool active);

    std::function<void(const QString&)> navigate_;
    std::map<QString, QPushButton*> buttons_;
    QString active_;
    // One size for every item, small enough for the longest label in bold.
    int point_size_ = 0;
    QScrollArea* list_scroll_ = nullptr;
};

}  // namespace domain_quorvel::gui
