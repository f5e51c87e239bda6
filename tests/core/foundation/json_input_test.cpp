#include "core/foundation/json_input.hpp"

#include <gtest/gtest.h>

#include <string>

namespace json_input = domain_quorvel::json_input;

namespace {

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

}  // namespace

TEST(JsonInput, NestingIsLimitedWhileParsing) {
    EXPECT_EQ(json_input::parse(nested(json_input::MAX_DEPTH), "x").dump(), nested(64));
    EXPECT_EQ(json_input::parse(R"({"a":)" + nested(63) + "}", "x").size(), 1u);

    for (const std::string& deep :
         {nested(65), R"({"a":)" + nested(64) + "}", nested(100000), std::string(100000, '[')}) {
        try {
            json_input::parse(deep, "the reply");
            ADD_FAILURE() << deep.size();
        } catch (const json_input::JsonTooDeepError& e) {
            EXPECT_STREQ(e.what(), "the reply is nested deeper than 64 levels");
        }
        EXPECT_FALSE(json_input::try_parse(deep));
    }
}

TEST(JsonInput, TextThatIsNotJsonIsNamedInTheMessage) {
    try {
        json_input::parse("{oops", "the update manifest");
        ADD_FAILURE();
    } catch (const json_input::JsonTooDeepError&) {
        ADD_FAILURE() << "not a depth error";
    } catch (const json_input::JsonInputError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("the update manifest is not valid JSON (parse error at line 1, column 2: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(json_input::try_parse(""));
    EXPECT_FALSE(json_input::try_parse("\"\xff\""));
    EXPECT_EQ(json_input::try_parse(R"({"a":[1,{"b":null}]})")->at("a").size(), 2u);
}

TEST(JsonInput, ReadsWideDocumentsWhole) {
    // The shapes that once took quadratic time, small enough for a test: the values
    // must come out complete and in order.
    std::string objects = "[", map = "{", numbers = "[";
    for (int i = 0; i < 2000; ++i) {
        const char* sep = i ? "," : "";
        objects += sep + std::string(R"({"n":)") + std::to_string(i) + "}";
        map += sep + ("\"" + std::to_string(i) + "\":{}");
        numbers += sep + std::to_string(i);
    }
    const auto a = json_input::parse(objects + "]", "x");
    ASSERT_EQ(a.size(), 2000u);
    EXPECT_EQ(a[1999]["n"], 1999);
    EXPECT_EQ(json_input::parse(map + "}", "x").size(), 2000u);
    const auto n = json_input::parse(numbers + "]", "x");
    EXPECT_EQ(n.front(), 0);
    EXPECT_EQ(n.back(), 1999);
    EXPECT_EQ(json_input::parse(R"({"a":1,"a":2})", "x")["a"], 2) << "the last of a repeated key";
}
