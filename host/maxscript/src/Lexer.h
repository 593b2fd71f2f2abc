// Lexer: turns MAXScript source text into tokens, applying MAXScript's lexical rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace maxscript {

enum class Tok {
    End,
    Newline,
    Semicolon,
    LParen,
    RParen,
    LBracket,
    RBracket,
    LBrace,
    RBrace,
    Comma,
    Dot,
    Colon,
    ArrayOpen,  // #(
    Name,       // #foo: text is the name
    Ident,      // foo (text as written; compare case-insensitively)
    Keyword,    // foo: as a keyword argument or parameter (text without the colon)
    Integer,
    Float,
    String,
    PathName,  // $foo or $'foo': text is the pattern, wildcards marked (see PathPattern)
    Plus,
    Minus,
    Star,
    Slash,
    Caret,
    Assign,
    PlusAssign,
    MinusAssign,
    StarAssign,
    SlashAssign,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Ampersand,
    Error,  // text is the message
};

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, string contents, name, path pattern or error text
    long long integer = 0;
    double number = 0;
    int line = 1;
    bool spaceBefore = false;  // blank, tab or line start right before the token
    bool spaceAfter = false;   // blank, tab or line end right after the token
};

// A path pattern keeps each character as it is, except that a wildcard is stored as the byte
// kWildStar / kWildOne; an escaped '*' or '?' stays the plain character.
constexpr char kWildStar = '\x01';
constexpr char kWildOne = '\x02';
// In an unquoted path name '_' stands for '_' or a blank.
constexpr char kBlankOrUnderscore = '\x03';
// Hierarchy paths ($Tree/Branch, $Tree/*, $Tree/...): levels are joined by kLevelSeparator, and
// a "..." level (any depth) is the one byte kAnyLevels.
constexpr char kLevelSeparator = '\x04';
constexpr char kAnyLevels = '\x05';

class Lexer {
public:
    explicit Lexer(std::string_view text) : src_(text) {}
    Token next();
    int line() const { return line_; }

private:
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }
    bool atEnd() const { return pos_ >= src_.size(); }
    bool skipBlanksAndComments(Token& out);
    Token lexNumber(Token t);
    Token lexString(Token t);
    Token lexVerbatim(Token t);
    Token lexName(Token t);
    Token lexIdent(Token t);
    Token lexPathName(Token t);
    bool lexPathLevel(std::string& pat, bool& quoted, std::string& error);
    Token lexOperator(Token t);
    Token error(Token t, std::string message);
    void markSpaceAfter(Token& t) const;

    std::string_view src_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// Text of a token kind for syntax error messages.
std::string describeToken(const Token& t);

}  // namespace maxscript
