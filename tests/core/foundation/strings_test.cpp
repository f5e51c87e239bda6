#include "core/foundation/strings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace domain_quorvel;
using strings::Space;

TEST(Strip, AsciiOrUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string text, ascii, unicode;
    };
    for (const auto& c : std::vector<Case>{
             {"  cloud pay \t", "cloud pay", "cloud pay"},
             {"\r\n\v\fname\n", "name", "name"},
             {"", "", ""},
             {" \t ", "", ""},
             {"\xC2\xA0name\xC2\xA0", "\xC2\xA0name\xC2\xA0", "name"},  // no-break space
             {"\xE3\x80\x80name\xE2\x80\xA8", "\xE3\x80\x80name\xE2\x80\xA8", "name"},
             {"\x1C name \x1F", "\x1C name \x1F", "name"},        // separators 0x1C-0x1F
             {"\xC2\x85name", "\xC2\x85name", "name"},            // NEL
             {" \xE2\x80\x8B ", "\xE2\x80\x8B", "\xE2\x80\x8B"},  // zero-width space is no blank
             {" \xFF name ", "\xFF name", "\xFF name"},           // an invalid byte stays
             {"name \xC2", "name \xC2", "name \xC2"},             // a cut-off sequence stays
         }) {
        EXPECT_EQ(strings::strip(c.text), c.ascii) << c.text;
        EXPECT_EQ(strings::strip(c.text, Space::unicode), c.unicode) << c.text;
    }
}
