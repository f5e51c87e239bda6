/*
 * Finds the directory that holds the product's icon files and sets the window and application icon
 * from them. resource_dir tries three places in order and picks the first that holds logo-ico.png.
 * apply_window_icon prefers logo.ico, falls back to the PNG, and catches every std::exception, so
 * an icon problem ends in a debug log line.
 */
#include "gui/window_icon.hpp"

#include <QApplication>
#include <QIcon>
#include <QWidget>

#include <stdexcept>
#include <system_error>

#include "core/foundation/config.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/platform/platform.hpp"

namespace domain_quorvel::gui {

namespace {
constexpr auto logger = &log::named<"domain_quorvel.gui">;

// The conversion goes through path::string(), the path in its narrow encoding.
QString native(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
}  // namespace

std::filesystem::path resource_dir() {
    // With the error_code overload, a candidate that cannot be checked makes exists return false
    // instead of throwing, and the search moves on.
    std::error_code ec;
    const auto program = platform::executable_path().parent_path();
    for (const auto& candidate : {program / "assets", program.parent_path() / "share" / "domainquorvel",
                                  config::paths().PROJECT_DIR / "assets"}) {
        // Each candidate is tested for the PNG, even though apply_window_icon tries logo.ico
        // first.
        if (std::filesystem::exists(candidate / "logo-ico.png", ec)) return candidate;
    }
    // When no candidate has the file, the source tree's folder is returned anyway;
    // apply_window_icon then finds nothing there and the toolkit's icon stays.
    return config::paths().PROJECT_DIR / "assets";
}

void apply_window_icon(QWidget* window, const std::filesystem::path& dir) {
    try {
        std::error_code ec;
        if (std::filesystem::exists(dir / "logo.ico", ec)) {
            QIcon icon(native(dir / "logo.ico"));
            // Qt reads .ico only through its image plugin; the PNG serves where it is missing.
            if (!icon.availableSizes().isEmpty()) {
                // The dialogs opened later show the product's icon too.
                QApplication::setWindowIcon(icon);
                window->setWindowIcon(icon);
                return;
            }
        }
        if (std::filesystem::exists(dir / "logo-ico.png", ec)) {
            // An icon with no sizes throws, so the catch below logs which file could not be read.
            QIcon icon(native(dir / "logo-ico.png"));
            // An unreadable file leaves the toolkit's icon in place.
            if (icon.availableSizes().isEmpty())
                throw std::runtime_error("cannot read " + (dir / "logo-ico.png").string());
            QApplication::setWindowIcon(icon);
            window->setWindowIcon(icon);
        }
    } catch (const std::exception& error) {
        logger().debug("Failed to set window icon: {}", error.what());
    }
}

}  // namespace domain_quorvel::gui
