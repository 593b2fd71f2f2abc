// The host's MAXScript string literals: MAXScript and the strict reader both read back what the
// writer wrote, byte for byte, and no literal breaks a line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ScriptString.h"
#include "Lexer.h"

namespace {

using maxsdk::scriptstring::Quote;
using maxsdk::scriptstring::Unquote;

struct QuoteCase {
    std::string text;
    const char* literal;
};

class HostLiteral : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(HostLiteral, IsWrittenOnOneLineAndReadsBackBothWays) {
    const std::string& text = GetParam().text;
    const std::string literal = Quote(text);
    EXPECT_EQ(literal, GetParam().literal);
    EXPECT_EQ(literal.find_first_of("\r\n"), std::string::npos) << literal;

    maxscript::Lexer lex(literal);
    maxscript::Token t = lex.next();
    ASSERT_EQ(t.kind, maxscript::Tok::String) << literal << ": " << t.text;
    EXPECT_EQ(t.text, text) << literal;
    EXPECT_EQ(lex.next().kind, maxscript::Tok::End) << literal;

    const std::string followed = literal + " next";
    std::string_view rest = followed;
    std::string back;
    ASSERT_TRUE(Unquote(rest, back)) << literal;
    EXPECT_EQ(back, text);
    EXPECT_EQ(rest, " next");
}

INSTANTIATE_TEST_SUITE_P(Texts, HostLiteral,
                         ::testing::Values(QuoteCase{"", "\"\""}, QuoteCase{"Box001", "\"Box001\""},
                                           QuoteCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                                           QuoteCase{"C:\\new\\table.vrmesh", "\"C:\\\\new\\\\table.vrmesh\""},
                                           QuoteCase{"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
                                           QuoteCase{"* and ? and %", "\"* and ? and %\""},
                                           QuoteCase{std::string("nul\0end", 7), "\"nul\\x00\\x65nd\""},
                                           QuoteCase{"\x1b[1m\x7f", "\"\\x1B[1m\\x7F\""},
                                           // A hex digit after \xHH would be read into that escape by MAXScript.
                                           QuoteCase{"\x01"
                                                     "A9z",
                                                     "\"\\x01\\x41\\x39z\""},
                                           QuoteCase{"\x01"
                                                     "\x02"
                                                     "f",
                                                     "\"\\x01\\x02\\x66\""},
                                           QuoteCase{"\xE9t\xE9", "\"\xE9t\xE9\""}));

struct BadCase {
    const char* name;
    const char* text;
};

class MalformedLiteral : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedLiteral, IsRefusedAndLeavesTheTextAlone) {
    std::string_view s = GetParam().text;
    std::string out = "kept";
    EXPECT_FALSE(Unquote(s, out));
    EXPECT_EQ(s, GetParam().text);
    EXPECT_EQ(out, "kept");
}

INSTANTIATE_TEST_SUITE_P(Texts, MalformedLiteral,
                         ::testing::Values(BadCase{"NoQuote", "abc"}, BadCase{"Empty", ""},
                                           BadCase{"Unterminated", "\"abc"}, BadCase{"BackslashAtEnd", "\"abc\\"},
                                           BadCase{"UnknownEscape", "\"a\\qb\""}, BadCase{"ShortHex", "\"\\x4\""},
                                           BadCase{"BadHex", "\"\\xg0\""}),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
