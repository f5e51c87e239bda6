// The desktop window's program: a Qt application over the core services.
#include <QApplication>
#include <QMainWindow>
#include <QStyleFactory>

#include "gui/theme.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Fusion draws every widget the same way on every system; the tokens colour it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(QString::fromStdString(domain_quorvel::gui::theme::style_sheet()));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Domain Quorvel"));
    window.show();
    return QApplication::exec();
}
