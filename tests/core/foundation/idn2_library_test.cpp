#include "core/foundation/idn2_library.hpp"

#include <gtest/gtest.h>

#include <string>

namespace idn2 = domain_quorvel::idn2;

namespace {

// libidn2 is loaded only for names beyond ASCII: without it such a name gets a
// message that says what is missing, not a crash.
TEST(Idn2Library, MissingOrForeignLibraryIsAClearError) {
    struct Case {
        const char* what;
        std::initializer_list<const char*> names;
    };
    for (const Case& c :
         {Case{"no such file", {"libidn2-not-installed.so.0"}},
          Case{"a library without libidn2 in it", {"libc.so.6"}}, Case{"none named", {}}}) {
        SCOPED_TRACE(c.what);
        try {
            idn2::load_library(c.names);
            FAIL() << "loaded";
        } catch (const idn2::Idn2Unavailable& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Names beyond ASCII cannot be handled: the libidn2 library could not be "
                      "loaded (install libidn2)");
        }
    }
}

TEST(Idn2Library, FirstNameThatLoadsIsTaken) {
    const idn2::Idn2Library lib =
        idn2::load_library({"libidn2-not-installed.so.0", "libidn2.so.0"});
    char* out = nullptr;
    ASSERT_EQ(lib.to_ascii_8z("b\xC3\xBC"
                              "cher.de",
                              &out, IDN2_NONTRANSITIONAL),
              IDN2_OK);
    EXPECT_STREQ(out, "xn--bcher-kva.de");
    lib.free(out);
}

}  // namespace
