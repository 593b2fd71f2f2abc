// The lexer: string escapes, literal forms, numbers, names, path names and their errors.
#include <gtest/gtest.h>

#include "Lexer.h"

namespace {

using maxscript::Lexer;
using maxscript::Tok;
using maxscript::Token;

Token only(const std::string& text) {
    Lexer lex(text);
    Token t = lex.next();
    Token end = lex.next();
    EXPECT_EQ(end.kind, Tok::End) << "more than one token in: " << text;
    return t;
}

struct StringCase {
    const char* source;
    std::string value;
};

class StringLiteral : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringLiteral, DecodesAsMaxScriptDoes) {
    Token t = only(GetParam().source);
    ASSERT_EQ(t.kind, Tok::String) << GetParam().source << ": " << t.text;
    EXPECT_EQ(t.text, GetParam().value) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, StringLiteral,
    ::testing::Values(StringCase{R"("plain")", "plain"}, StringCase{R"("")", ""}, StringCase{R"("a\"b")", "a\"b"},
                      StringCase{R"("a\\b")", "a\\b"}, StringCase{R"("a\nb")", "a\nb"}, StringCase{R"("a\rb")", "a\rb"},
                      StringCase{R"("a\tb")", "a\tb"}, StringCase{R"("a\*b")", "a*b"}, StringCase{R"("a\?b")", "a?b"},
                      StringCase{R"("a\%b")", "a%b"}, StringCase{R"("\x41\x62 c")", "Ab c"},
                      StringCase{R"("\xa9")", "\xa9"}, StringCase{R"("\x")", "\\x"},  // no digit: the backslash stays
                      StringCase{R"("C:\temp\new")", "C:\temp\new"},  // \t and \n are escapes even in paths
                      StringCase{R"("C:\data\mesh.vrmesh")", "C:\\data\\mesh.vrmesh"},  // \d and \m are not
                      StringCase{R"("end\\")", "end\\"}, StringCase{R"("\\\"")", "\\\""},
                      StringCase{"\"two\nlines\"", "two\nlines"}, StringCase{"\"crlf\r\nkept\"", "crlf\r\nkept"},
                      StringCase{R"(@"C:\temp\new")", "C:\\temp\\new"}, StringCase{R"("it's")", "it's"},
                      StringCase{R"("$'x'")", "$'x'"}));

struct TokenCase {
    const char* source;
    Tok kind;
    std::string text;
    long long integer;
};

class SingleToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(SingleToken, Lexes) {
    Token t = only(GetParam().source);
    EXPECT_EQ(t.kind, GetParam().kind) << GetParam().source;
    if (!GetParam().text.empty()) {
        EXPECT_EQ(t.text, GetParam().text) << GetParam().source;
    }
    if (t.kind == Tok::Integer) {
        EXPECT_EQ(t.integer, GetParam().integer) << GetParam().source;
    }
}

const char kStar = maxscript::kWildStar;
const char kOne = maxscript::kWildOne;
const char kBlank = maxscript::kBlankOrUnderscore;

INSTANTIATE_TEST_SUITE_P(
    Forms, SingleToken,
    ::testing::Values(TokenCase{"42", Tok::Integer, "", 42}, TokenCase{"0x6ad57c5c", Tok::Integer, "", 0x6ad57c5c},
                      TokenCase{"0XFF", Tok::Integer, "", 255}, TokenCase{"3.25", Tok::Float, "", 0},
                      TokenCase{"1e3", Tok::Float, "", 0}, TokenCase{"2.", Tok::Float, "", 0},
                      TokenCase{"#nonePressed", Tok::Name, "nonePressed", 0},
                      TokenCase{"#KTALUM_sceneUndo", Tok::Name, "KTALUM_sceneUndo", 0},
                      TokenCase{"#'any name'", Tok::Name, "any name", 0}, TokenCase{"#(", Tok::ArrayOpen, "", 0},
                      TokenCase{"addScript", Tok::Ident, "addScript", 0}, TokenCase{"id:", Tok::Keyword, "id", 0},
                      TokenCase{"'quoted var'", Tok::Ident, "quoted var", 0},
                      TokenCase{"$Box01", Tok::PathName, "Box01", 0},
                      TokenCase{"$Bip01_L", Tok::PathName, std::string("Bip01") + kBlank + "L", 0},
                      TokenCase{"$box*", Tok::PathName, std::string("box") + kStar, 0},
                      TokenCase{"$b?x", Tok::PathName, std::string("b") + kOne + "x", 0},
                      TokenCase{"$'a silly name!!'", Tok::PathName, "a silly name!!", 0},
                      TokenCase{"$'what the \\*'", Tok::PathName, "what the *", 0},
                      TokenCase{"$'what the *'", Tok::PathName, std::string("what the ") + kStar, 0},
                      TokenCase{"$'q\\?'", Tok::PathName, "q?", 0}, TokenCase{"$'it\\'s'", Tok::PathName, "it's", 0},
                      TokenCase{"$'back\\\\slash'", Tok::PathName, "back\\slash", 0},
                      TokenCase{"$'keep\\dthis'", Tok::PathName, "keep\\dthis", 0},
                      TokenCase{"$'line\\nbreak'", Tok::PathName, "line\nbreak", 0},
                      TokenCase{"$'under_score'", Tok::PathName, "under_score", 0},
                      TokenCase{"$", Tok::PathName, "", 0}, TokenCase{"+=", Tok::PlusAssign, "", 0},
                      TokenCase{"!=", Tok::NotEqual, "", 0}, TokenCase{"==", Tok::Equal, "", 0},
                      TokenCase{"<=", Tok::LessEqual, "", 0}));

TEST(Lexer, CommentsAndLineEnds) {
    Lexer lex("a -- comment \"not a string\nb /* block\n comment */ c; d");
    std::vector<Tok> kinds;
    std::vector<int> lines;
    for (Token t = lex.next(); t.kind != Tok::End; t = lex.next()) {
        kinds.push_back(t.kind);
        lines.push_back(t.line);
    }
    EXPECT_EQ(kinds, (std::vector<Tok>{Tok::Ident, Tok::Newline, Tok::Ident, Tok::Ident, Tok::Semicolon, Tok::Ident}));
    EXPECT_EQ(lines, (std::vector<int>{1, 1, 2, 3, 3, 3}));
}

TEST(Lexer, MinusKnowsTheBlanksAroundIt) {
    Lexer lex("a -1 - 2-3");
    std::vector<std::pair<bool, bool>> minus;
    for (Token t = lex.next(); t.kind != Tok::End; t = lex.next())
        if (t.kind == Tok::Minus) minus.emplace_back(t.spaceBefore, t.spaceAfter);
    EXPECT_EQ(minus, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {false, false}}));
}

TEST(Lexer, BadTextIsAnErrorToken) {
    for (const char* bad :
         {"\"never closed", "$'never closed", "@\"open", "/* open", "12abc", "0xFFFFFFFFFFFFFFFFFF", "`", "!"}) {
        Lexer lex(bad);
        Token t = lex.next();
        while (t.kind != Tok::Error && t.kind != Tok::End) t = lex.next();
        EXPECT_EQ(t.kind, Tok::Error) << bad;
        EXPECT_FALSE(t.text.empty()) << bad;
    }
}

}  // namespace
