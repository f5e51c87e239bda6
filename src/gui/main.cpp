// The desktop window's program: a Qt application over the core services.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Domain Quorvel"));
    window.show();
    return QApplication::exec();
}
