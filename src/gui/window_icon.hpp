#pragma once
// The window's icon, from the product's resource directory.

#include <filesystem>

class QWidget;

namespace domain_quorvel::gui {

// Where the icons live: beside the installed program (share/domainquorvel), or
// the source tree's assets when running from a build.
std::filesystem::path resource_dir();

// "logo.ico" becomes the window's icon; else "logo-ico.png" becomes the icon of
// this and every later window; else the toolkit's icon stays. Failures are
// logged at debug level and never stop the window.
void apply_window_icon(QWidget* window, const std::filesystem::path& dir = resource_dir());

}  // namespace domain_quorvel::gui
