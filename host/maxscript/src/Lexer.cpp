// Lexer: MAXScript tokens, string escapes, number forms, name literals and path names.
#include "Lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "ScriptString.h"

namespace maxscript {

namespace {

using maxsdk::scriptstring::HexDigitValue;

// The cast is needed because the ctype functions are undefined for negative values, which a plain
// char holds for bytes above 127 where char is signed. Whether such a byte counts as a letter then
// depends on the C locale.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

}  // namespace

// Works on a copy of the token, so whatever line and spacing the caller has already set stay with
// the error. Because the position jumps to the end, the following call of next() yields End, and a
// loop that reads until End still stops.
Token Lexer::error(Token t, std::string message) {
    t.kind = Tok::Error;
    t.text = std::move(message);
    pos_ = src_.size();  // nothing after a lexical error is read
    return t;
}

void Lexer::markSpaceAfter(Token& t) const {
    char c = peek();
    t.spaceAfter = atEnd() || isBlank(c) || c == '\n' || c == '\r';
}

// Skips blanks, comments and line continuations; a line end becomes a Newline token.
bool Lexer::skipBlanksAndComments(Token& out) {
    // Gives true only when out has been turned into an error token, which the caller must return
    // as it is. On false, pos_ stands at the first character of a token, at a line end, or at the
    // end of the text.
    for (;;) {
        char c = peek();
        if (isBlank(c)) {
            ++pos_;
            out.spaceBefore = true;
        } else if (c == '-' && peek(1) == '-') {
            while (!atEnd() && peek() != '\n' && peek() != '\r') ++pos_;
        } else if (c == '/' && peek(1) == '*') {
            pos_ += 2;
            while (!atEnd() && !(peek() == '*' && peek(1) == '/')) {
                if (peek() == '\n') ++line_;
                ++pos_;
            }
            if (atEnd()) {
                out = error(out, "unterminated comment");
                return true;
            }
            pos_ += 2;
            out.spaceBefore = true;
        } else if (c == '\\') {
            // A backslash with only blanks or a comment after it continues the line.
            std::size_t p = pos_ + 1;
            while (p < src_.size() && isBlank(src_[p])) ++p;
            // The scan moves p and leaves pos_ alone. If no line end turns up, the backslash is
            // still unread and goes on to lexOperator, which reports it as an unexpected
            // character.
            if (p + 1 < src_.size() && src_[p] == '-' && src_[p + 1] == '-')
                while (p < src_.size() && src_[p] != '\n' && src_[p] != '\r') ++p;
            if (p < src_.size() && src_[p] == '\r') ++p;
            if (p < src_.size() && src_[p] == '\n') {
                // Jumping past the line end means no Newline token is made for it, and that is
                // what joins the two lines. The line count must still go up here, as next() will
                // not see this line end.
                pos_ = p + 1;
                ++line_;
                out.spaceBefore = true;
                continue;
            }
            return false;
        } else if (c == '\r' && peek(1) != '\n') {
            ++pos_;  // a lone CR counts as blank
            out.spaceBefore = true;
        } else {
            return false;
        }
    }
}

Token Lexer::next() {
    Token t;
    // The first token of the text counts as having space before it, even with no blank there.
    t.spaceBefore = pos_ == 0;
    if (skipBlanksAndComments(t)) return t;
    // Set after the skipping, so it is the line on which the token starts. A string or quoted name
    // that spans lines raises line_ while it is read, but the token keeps its first line.
    t.line = line_;
    if (atEnd()) {
        t.kind = Tok::End;
        t.spaceAfter = true;
        return t;
    }
    char c = peek();
    // "\r\n" is one line end and gives one Newline token. A lone CR does not get this far, as the
    // skipping above takes it as a blank.
    if (c == '\n' || (c == '\r' && peek(1) == '\n')) {
        pos_ += c == '\r' ? 2 : 1;
        ++line_;
        t.kind = Tok::Newline;
        t.spaceAfter = true;
        return t;
    }
    // Tested before the operators, so ".5" is one number and not a Dot followed by 5.
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))))
        return lexNumber(t);
    if (c == '"') return lexString(t);
    if (c == '@' && peek(1) == '"') return lexVerbatim(t);
    if (c == '#') return lexName(t);
    if (c == '$') return lexPathName(t);
    if (isIdentStart(c)) return lexIdent(t);
    if (c == '\'') {
        // 'quoted identifier': any text as a variable name
        std::size_t end = src_.find('\'', pos_ + 1);
        if (end == std::string_view::npos) return error(t, "unterminated quoted name");
        // Unlike in lexIdent, a colon after the closing quote is not looked at: 'my var': gives an
        // Ident and then a Colon, not a Keyword. Backslashes have no meaning here, so the text
        // cannot hold a single quote.
        t.kind = Tok::Ident;
        t.text = std::string(src_.substr(pos_ + 1, end - pos_ - 1));
        for (char ch : t.text)
            if (ch == '\n') ++line_;
        pos_ = end + 1;
        markSpaceAfter(t);
        return t;
    }
    return lexOperator(t);
}

Token Lexer::lexNumber(Token t) {
    std::size_t start = pos_;
    // The digit after the x is required. "0xg" is not taken as hexadecimal: the decimal path below
    // reads the 0, meets the x and reports a bad number.
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X') && HexDigitValue(peek(2)) >= 0) {
        pos_ += 2;
        unsigned long long v = 0;
        bool overflow = false;
        while (HexDigitValue(peek()) >= 0) {
            // Any of the top four bits being set means the next multiplication by 16 would push
            // them out. Sixteen significant digits fit and a seventeenth overflows; leading zeros
            // do not count. The loop goes on so that the whole number is consumed first.
            if (v >> 60) overflow = true;
            v = v * 16 + static_cast<unsigned>(HexDigitValue(peek()));
            ++pos_;
        }
        if (overflow) return error(t, "hexadecimal number too large");
        t.kind = Tok::Integer;
        // The 64 bits are kept as they are, so a value with the top bit set comes out negative:
        // 0xFFFFFFFFFFFFFFFF gives -1.
        t.integer = static_cast<long long>(v);
        markSpaceAfter(t);
        return t;
    }
    bool isFloat = false;
    while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
    // A dot belongs to the number if a digit follows, or if what follows cannot start an
    // identifier. In "1.x" the dot is left alone, giving Integer 1, Dot and Ident x.
    if (peek() == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
        isFloat = true;
        ++pos_;
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
    } else if (peek() == '.' && !isIdentStart(peek(1))) {
        isFloat = true;  // "1." is a float
        ++pos_;
    }
    // The exponent is taken only when at least one digit follows, with or without a sign: "1e5"
    // and "1.5e-3" are floats. In "2e" the e stays unread, and the check below reports "bad
    // number: 2e".
    if ((peek() == 'e' || peek() == 'E') &&
        (std::isdigit(static_cast<unsigned char>(peek(1))) ||
         ((peek(1) == '-' || peek(1) == '+') && std::isdigit(static_cast<unsigned char>(peek(2)))))) {
        isFloat = true;
        // Passes the e and the character after it, which is either the sign or the first digit.
        pos_ += 2;
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
    }
    std::string text(src_.substr(start, pos_ - start));
    if (isIdentChar(peek())) return error(t, "bad number: " + text + peek());
    if (isFloat) {
        t.kind = Tok::Float;
        t.number = std::strtod(text.c_str(), nullptr);
    } else {
        // strtoll sets errno on failure but does not clear it on success, so an old ERANGE would
        // turn a good integer into a float. 9223372036854775807 stays an Integer, one more becomes
        // a Float. The text has no sign, since a minus is a token of its own.
        errno = 0;
        long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            t.kind = Tok::Float;  // too large for an integer: a float as MAXScript reads it
            t.number = std::strtod(text.c_str(), nullptr);
        } else {
            t.kind = Tok::Integer;
            t.integer = v;
        }
    }
    markSpaceAfter(t);
    return t;
}

// "..." with MAXScript's escapes; any other backslash stays a backslash. May span lines.
Token Lexer::lexString(Token t) {
    ++pos_;
    std::string out;
    for (;;) {
        if (atEnd()) return error(t, "unterminated string");
        char c = src_[pos_++];
        if (c == '"') break;
        if (c == '\n') ++line_;
        if (c != '\\') {
            out += c;
            continue;
        }
        // The character after the backslash is only looked at. Each case that accepts it must step
        // over it, or it would be added a second time as plain text.
        char e = peek();
        switch (e) {
        case '"':
            out += '"';
            ++pos_;
            break;
        case '\\':
            out += '\\';
            ++pos_;
            break;
        case 'n':
            out += '\n';
            ++pos_;
            break;
        case 'r':
            out += '\r';
            ++pos_;
            break;
        case 't':
            out += '\t';
            ++pos_;
            break;
        case '*':
            out += '*';
            ++pos_;
            break;
        case '?':
            out += '?';
            ++pos_;
            break;
        case '%':
            out += '%';
            ++pos_;
            break;
        case 'x':
            // With no hex digit after the x, only the backslash is added and the x is read next as
            // an ordinary character, so "\xyz" stays as written.
            if (HexDigitValue(peek(1)) >= 0) {
                ++pos_;
                unsigned v = 0;
                // Takes every hex digit that follows, not just two, and keeps the low byte: "\x41"
                // and "\x0041" both give A. The mask stops v from overflowing on a long run
                // without changing that byte.
                while (HexDigitValue(peek()) >= 0) {
                    v = (v * 16 + static_cast<unsigned>(HexDigitValue(peek()))) & 0xFFFFu;
                    ++pos_;
                }
                out += static_cast<char>(v & 0xFF);
            } else {
                out += '\\';
            }
            break;
        default: out += '\\'; break;  // kept; the next character is read as itself
        }
    }
    t.kind = Tok::String;
    t.text = std::move(out);
    markSpaceAfter(t);
    return t;
}

// @"...": no escapes at all.
Token Lexer::lexVerbatim(Token t) {
    pos_ += 2;
    // The first double quote ends the string, so the text cannot contain one. A backslash before
    // it has no effect, and @"C:\" is a complete string.
    std::size_t end = src_.find('"', pos_);
    if (end == std::string_view::npos) return error(t, "unterminated string");
    t.kind = Tok::String;
    t.text = std::string(src_.substr(pos_, end - pos_));
    for (char ch : t.text)
        if (ch == '\n') ++line_;
    pos_ = end + 1;
    markSpaceAfter(t);
    return t;
}

Token Lexer::lexName(Token t) {
    ++pos_;
    // The bracket must touch the '#'. In "# (" neither form below matches, and the result is a bad
    // name literal.
    if (peek() == '(') {
        ++pos_;
        t.kind = Tok::ArrayOpen;
        markSpaceAfter(t);
        return t;
    }
    if (peek() == '\'') {
        std::size_t end = src_.find('\'', pos_ + 1);
        if (end == std::string_view::npos) return error(t, "unterminated name");
        t.text = std::string(src_.substr(pos_ + 1, end - pos_ - 1));
        pos_ = end + 1;
    } else {
        // Digits are accepted in first place too, so "#1" is the name "1". The text keeps its
        // letter case and leaves out the '#'.
        std::size_t start = pos_;
        while (isIdentChar(peek())) ++pos_;
        if (start == pos_) return error(t, "bad name literal");
        t.text = std::string(src_.substr(start, pos_ - start));
    }
    t.kind = Tok::Name;
    markSpaceAfter(t);
    return t;
}

Token Lexer::lexIdent(Token t) {
    std::size_t start = pos_;
    while (isIdentChar(peek())) ++pos_;
    t.text = std::string(src_.substr(start, pos_ - start));
    // The colon must touch the name: "width:10" gives Keyword width, while "width :10" gives Ident
    // and then Colon. A double colon is left unread, so "a::b" starts with Ident a. The colon is
    // not part of the text.
    if (peek() == ':' && peek(1) != ':') {
        ++pos_;
        t.kind = Tok::Keyword;
    } else {
        t.kind = Tok::Ident;
    }
    markSpaceAfter(t);
    return t;
}

// $name, $'quoted name', $ alone (the selection). In the unquoted form '_' also matches a blank
// (handled by the matcher through kUnderscore); in both forms a backslash escapes.
// One level of a path name: 'quoted text', "...", or unquoted name characters and wildcards.
// False with the error set for an unterminated quote.
bool Lexer::lexPathLevel(std::string& pat, bool& quoted, std::string& error) {
    // Wildcards go into the pattern as the kWild constants and escaped characters as themselves.
    // This is how a matcher can tell a literal '*' from a wildcard.
    auto addEscaped = [&](char e) {
        switch (e) {
        case 'n': pat += '\n'; break;
        case 'r': pat += '\r'; break;
        case 't': pat += '\t'; break;
        default: pat += e; break;  // \* \? \' \" \\ : the character itself, never a wildcard
        }
    };
    if (peek() == '\'') {
        // Set here and not cleared by later levels, so after a whole path it tells whether at
        // least one level was quoted.
        quoted = true;
        ++pos_;
        for (;;) {
            if (atEnd()) {
                error = "unterminated path name";
                return false;
            }
            char c = src_[pos_++];
            if (c == '\'') break;
            if (c == '\n') ++line_;
            if (c == '*') pat += kWildStar;
            else if (c == '?') pat += kWildOne;
            else if (c == '\\') {
                char e = peek();
                if (e == '*' || e == '?' || e == '\\' || e == '\'' || e == '"' || e == 'n' || e == 'r' || e == 't') {
                    ++pos_;
                    addEscaped(e);
                } else {
                    // A backslash before anything else is an ordinary character, and the next one
                    // is read by the loop as usual.
                    pat += '\\';
                }
            } else {
                pat += c;
            }
        }
        return true;
    }
    if (peek() == '.' && peek(1) == '.' && peek(2) == '.') {
        pos_ += 3;
        pat += kAnyLevels;
        return true;
    }
    for (;;) {
        char c = peek();
        // Must come before the isIdentChar test, which accepts '_' as well and would add it as a
        // plain underscore. In the quoted form above, '_' is added as itself.
        if (c == '_') pat += kBlankOrUnderscore;
        else if (isIdentChar(c)) pat += c;
        else if (c == '*') pat += kWildStar;
        else if (c == '?') pat += kWildOne;
        else if (c == '\\' && (peek(1) == '*' || peek(1) == '?' || peek(1) == '\\')) {
            // Steps over the backslash only; the shared step at the end of the loop passes the
            // escaped character. Before other characters a backslash ends the level and is left
            // for the next token.
            ++pos_;
            pat += peek();
        } else break;
        ++pos_;
    }
    // An empty level is a success too, which is what makes a bare $ a path token with empty text.
    return true;
}

// $name, $'name', and hierarchy paths of such levels joined by '/'.
Token Lexer::lexPathName(Token t) {
    ++pos_;
    std::string pat, why;
    bool quoted = false;
    int levels = 0;
    for (;;) {
        if (!lexPathLevel(pat, quoted, why)) return error(t, why);
        ++levels;
        // A '/' continues the path only where a level follows it; otherwise it is a division.
        const char n = peek(1);
        // "$a/b" is one path of two levels. In "$a/ b" and "$a/(2)" the slash is left unread and
        // becomes an operator, while "$a/2" takes 2 as a level name because digits are name
        // characters.
        if (peek() == '/' &&
            (isIdentChar(n) || n == '_' || n == '*' || n == '?' || n == '\'' || n == '.' || n == '\\')) {
            ++pos_;
            pat += kLevelSeparator;
            continue;
        }
        break;
    }
    t.kind = Tok::PathName;
    t.text = std::move(pat);
    // A flag, not a number: 1 only when the path is a single quoted level. $'a b' gives 1; $a and
    // $'a'/b give 0.
    t.integer = quoted && levels == 1 ? 1 : 0;
    markSpaceAfter(t);
    return t;
}

Token Lexer::lexOperator(Token t) {
    char c = src_[pos_++];
    char n = peek();
    auto two = [&](Tok k) {
        ++pos_;
        t.kind = k;
    };
    switch (c) {
    case '(': t.kind = Tok::LParen; break;
    case ')': t.kind = Tok::RParen; break;
    case '[': t.kind = Tok::LBracket; break;
    case ']': t.kind = Tok::RBracket; break;
    case '{': t.kind = Tok::LBrace; break;
    case '}': t.kind = Tok::RBrace; break;
    case ',': t.kind = Tok::Comma; break;
    case ';': t.kind = Tok::Semicolon; break;
    case '.': t.kind = Tok::Dot; break;
    case ':': t.kind = Tok::Colon; break;
    case '&': t.kind = Tok::Ampersand; break;
    case '^': t.kind = Tok::Caret; break;
    case '+':
        if (n == '=') two(Tok::PlusAssign);
        else t.kind = Tok::Plus;
        break;
    case '-':
        if (n == '=') two(Tok::MinusAssign);
        else t.kind = Tok::Minus;
        break;
    case '*':
        if (n == '=') two(Tok::StarAssign);
        else t.kind = Tok::Star;
        break;
    case '/':
        if (n == '=') two(Tok::SlashAssign);
        else t.kind = Tok::Slash;
        break;
    case '=':
        if (n == '=') two(Tok::Equal);
        else t.kind = Tok::Assign;
        break;
    case '!':
        if (n == '=') two(Tok::NotEqual);
        else return error(t, "unexpected '!'");
        break;
    case '<':
        if (n == '=') two(Tok::LessEqual);
        else t.kind = Tok::Less;
        break;
    case '>':
        if (n == '=') two(Tok::GreaterEqual);
        else t.kind = Tok::Greater;
        break;
    default: {
        std::string shown = std::isprint(static_cast<unsigned char>(c))
                                ? std::string(1, c)
                                : "\\x" + std::to_string(static_cast<unsigned char>(c));
        return error(t, "unexpected character: " + shown);
    }
    }
    markSpaceAfter(t);
    return t;
}

// Gives the text of a token as shown to a user. Float and path tokens get a fixed word: lexNumber
// stores no text for a float, and a path's text can hold the wildcard and separator constants.
std::string describeToken(const Token& t) {
    switch (t.kind) {
    case Tok::End: return "<end of script>";
    case Tok::Newline: return "<end of line>";
    case Tok::Semicolon: return ";";
    case Tok::LParen: return "(";
    case Tok::RParen: return ")";
    case Tok::LBracket: return "[";
    case Tok::RBracket: return "]";
    case Tok::LBrace: return "{";
    case Tok::RBrace: return "}";
    case Tok::Comma: return ",";
    case Tok::Dot: return ".";
    case Tok::Colon: return ":";
    case Tok::ArrayOpen: return "#(";
    case Tok::Name: return "#" + t.text;
    case Tok::Ident: return t.text;
    case Tok::Keyword: return t.text + ":";
    case Tok::Integer: return std::to_string(t.integer);
    case Tok::Float: return "number";
    // At most 40 bytes of the string are shown, with escapes already replaced, so a line end
    // inside appears as a real one.
    case Tok::String: return "\"" + t.text.substr(0, 40) + "\"";
    case Tok::PathName: return "$path";
    case Tok::Plus: return "+";
    case Tok::Minus: return "-";
    case Tok::Star: return "*";
    case Tok::Slash: return "/";
    case Tok::Caret: return "^";
    case Tok::Assign: return "=";
    case Tok::PlusAssign: return "+=";
    case Tok::MinusAssign: return "-=";
    case Tok::StarAssign: return "*=";
    case Tok::SlashAssign: return "/=";
    case Tok::Equal: return "==";
    case Tok::NotEqual: return "!=";
    case Tok::Less: return "<";
    case Tok::LessEqual: return "<=";
    case Tok::Greater: return ">";
    case Tok::GreaterEqual: return ">=";
    case Tok::Ampersand: return "&";
    // The text of an error token is the message itself.
    case Tok::Error: return t.text;
    }
    return "?";
}

}  // namespace maxscript
