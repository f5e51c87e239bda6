#include <gtest/gtest.h>

#include "gui/app.hpp"
#include "gui/base_page.hpp"
#include "gui/shell/sidebar.hpp"
#include "gui_test_support.hpp"

using namespace domain_quorvel::gui;

TEST(Shell, OpensOnTheDashboardWithTheSidebarHighlightingIt) {
    dq_test::GuiHome home;
    DomainQuorvelApp window(AppOptions{.start_checks = false});
    window.show();
    dq_test::pump();
    ASSERT_NE(window.current_page(), nullptr);
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("dashboard"));
    EXPECT_EQ(window.sidebar->active_key(), QStringLiteral("dashboard"));
    window.navigate_to(QStringLiteral("no_such_page"));
    EXPECT_EQ(window.current_page()->page_name(), QStringLiteral("dashboard"));
    EXPECT_EQ(window.sidebar->active_key(), QStringLiteral("dashboard"));
}
