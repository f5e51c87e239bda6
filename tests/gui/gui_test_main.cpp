// The window's tests run on Qt's offscreen platform, with one application
// object for the whole test program, styled as the window is.
#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include "gui/theme.hpp"
#include "gui/ui.hpp"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    domain_quorvel::gui::style_application(app);
    return RUN_ALL_TESTS();
}
