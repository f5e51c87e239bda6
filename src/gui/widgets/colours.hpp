#pragma once
// Colour rules shared by the result widgets: the score colour, the tag colours
// and the blending of a colour over a background.

#include <string>
#include <string_view>

namespace domain_quorvel::gui {

// Colour of a 0-100 value: SCORE_HIGH from 70, SCORE_MED from 50, else SCORE_LOW.
std::string_view _score_color(double value);

// The colour of a tag (looked up lower-cased and trimmed); PRIMARY for tags
// without one of their own.
std::string_view _get_tag_color(std::string_view tag);

// The opaque colour that looks like `colour` laid at `opacity` over
// `background`; a colour that is not six hex digits is replaced by the accent
// (the background by "#1a1a2e").
std::string _hex_with_alpha(std::string_view colour, double opacity, std::string_view background = "#1a1a2e");

}  // namespace domain_quorvel::gui
