// The window's tests run on Qt's offscreen platform, with one application
// object for the whole test program, styled as the window is.
#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include "gui/tasks.hpp"
#include "gui/theme.hpp"
#include "gui/ui.hpp"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    domain_quorvel::gui::style_application(app);
    const int failed = RUN_ALL_TESTS();
    // No task thread outlives the program's tests.
    domain_quorvel::gui::tasks().shutdown(std::chrono::seconds(10));
    return failed;
}
