// The desktop window's program: a Qt application over the core services.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QStyleFactory>

#include "core/foundation/config.hpp"
#include "core/i18n/i18n.hpp"
#include "gui/theme.hpp"

namespace {

namespace theme = domain_quorvel::gui::theme;
namespace i18n = domain_quorvel::i18n;

QString text(std::string_view key) { return QString::fromStdString(i18n::t(key)); }

// The token's family first; where it is not installed (Linux), a family that
// covers Latin and Arabic at the same size.
QFont font(const theme::Font& token) {
    QFont f;
    const auto family = token.mono ? theme::FONT_MONO_FAMILY : theme::FONT_FAMILY;
    f.setFamilies({QString::fromUtf8(family.data(), static_cast<int>(family.size())),
                   token.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans")});
    f.setPointSize(token.points);
    f.setBold(token.bold);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    domain_quorvel::config::initialize();
    domain_quorvel::config::ensure_dirs();
    domain_quorvel::config::init_language();

    QApplication app(argc, argv);
    // Fusion draws every widget the same way on every system; the tokens colour it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(QString::fromStdString(theme::style_sheet()));
    QApplication::setFont(font(theme::FONT_BODY));
    QApplication::setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);

    QMainWindow window;
    const QString title = text("sidebar.title_1") + QLatin1Char(' ') + text("sidebar.title_2");
    window.setWindowTitle(title);
    window.resize(1200, 800);
    window.setMinimumSize(1000, 700);
    // Until the sidebar and pages arrive, the window shows the product's name.
    // In Arabic the line reads right to left even though it starts with a Latin word.
    const QString mark = i18n::is_rtl() ? QString(QChar(0x200F)) : QString();
    auto* heading = new QLabel(mark + title, &window);
    heading->setFont(font(theme::FONT_TITLE));
    heading->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(heading);
    window.show();
    return QApplication::exec();
}
