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
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(QString::fromStdString(domain_quorvel::gui::theme::style_sheet()));
    QApplication::setFont(domain_quorvel::gui::token_font(domain_quorvel::gui::theme::FONT_BODY));
    return RUN_ALL_TESTS();
}
