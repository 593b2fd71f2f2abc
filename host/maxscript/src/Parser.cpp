// Parser: recursive descent over the lexer's tokens, one function per precedence level.
#include "Parser.h"

#include <algorithm>
#include <deque>

#include "Values.h"

namespace maxscript {

namespace {

const char* const kReserved[] = {
    "if",       "then", "else",  "for", "in",       "do",          "collect", "while",  "where",  "to",
    "by",       "try",  "catch", "fn",  "function", "mapped",      "local",   "global", "return", "exit",
    "continue", "and",  "or",    "not", "as",       "macroscript", "case",    "of",     "struct",
};

// Words after "max" that make it the host command statement ("max undo") rather than a call.
const char* const kMaxCommands[] = {"undo", "redo", "select", "delete", "hold", "fetch", "file"};

bool isMaxCommand(const std::string& word) {
    for (const char* c : kMaxCommands)
        if (sameName(word, c)) return true;
    return false;
}

bool isReserved(const std::string& word) {
    for (const char* r : kReserved)
        if (sameName(word, r)) return true;
    return false;
}

class Parser {
public:
    explicit Parser(std::string_view text) : lex_(text), text_(text) {}

    NodePtr program() {
        auto block = make(NodeKind::Block);
        for (;;) {
            skipSeparators();
            if (at(Tok::End)) break;
            block->kids.push_back(expr());
            endOfStatement(Tok::End);
        }
        return finish(std::move(block));
    }

private:
    // ---- tokens
    const Token& peek(std::size_t n = 0) {
        while (buf_.size() <= n) buf_.push_back(lex_.next());
        return buf_[n];
    }
    Token take() {
        peek();
        Token t = std::move(buf_.front());
        buf_.pop_front();
        if (t.kind == Tok::Error) fail(t, "", t.text);
        return t;
    }
    bool at(Tok k) { return peek().kind == k; }
    bool atWord(const char* w, std::size_t n = 0) { return peek(n).kind == Tok::Ident && sameName(peek(n).text, w); }
    void skipNewlines() {
        while (at(Tok::Newline)) take();
    }
    void skipSeparators() {
        while (at(Tok::Newline) || at(Tok::Semicolon)) take();
    }
    // Looks past line ends for a word that continues the expression (else, catch, while).
    bool continuesWith(const char* w) {
        std::size_t n = 0;
        while (peek(n).kind == Tok::Newline) ++n;
        if (!atWord(w, n)) return false;
        while (n-- > 0) take();
        return true;
    }
    void expect(Tok k, const char* what) {
        if (!at(k)) fail(peek(), what);
        take();
    }
    void expectWord(const char* w) {
        if (!atWord(w)) fail(peek(), w);
        take();
    }
    void endOfStatement(Tok closer) {
        if (at(Tok::Newline) || at(Tok::Semicolon) || at(Tok::End) || at(closer)) return;
        fail(peek(), closer == Tok::RParen ? "<end of line>, ; or )" : "<end of line> or ;");
    }

    [[noreturn]] void fail(const Token& t, const std::string& expected, const std::string& lexical = "") {
        std::string msg = "-- Syntax error: " + (lexical.empty() ? "at " + describeToken(t) : lexical);
        if (!expected.empty()) msg += ", expected " + expected;
        msg += "\n--  In line: " + std::to_string(t.line);
        throw MAXScriptException(msg);
    }

    // ---- nodes
    NodePtr make(NodeKind k) {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->line = peek().line;
        return n;
    }
    NodePtr finish(NodePtr n) {
        int d = 0;
        for (auto& k : n->kids)
            if (k) d = std::max(d, k->depth);
        for (auto& k : n->keys)
            if (k.second) d = std::max(d, k.second->depth);
        n->depth = d + 1;
        if (n->depth > kMaxTreeDepth) fail(peek(), "", "expression nested too deeply");
        return n;
    }
    NodePtr unary(NodeKind k, NodePtr a) {
        auto n = make(k);
        n->kids.push_back(std::move(a));
        return finish(std::move(n));
    }
    NodePtr binary(NodeKind k, Tok op, NodePtr a, NodePtr b) {
        auto n = make(k);
        n->op = op;
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return finish(std::move(n));
    }

    struct Nest {
        explicit Nest(Parser& p) : p_(p) {
            if (++p_.nesting_ > kMaxParseNesting) p_.fail(p_.peek(), "", "expression nested too deeply");
        }
        ~Nest() { --p_.nesting_; }
        Parser& p_;
    };

    // ---- expressions
    NodePtr expr() {
        Nest guard(*this);
        const Token& t = peek();
        if (t.kind == Tok::Ident) {
            if (sameName(t.text, "if")) return ifExpr();
            if (sameName(t.text, "for")) return forExpr();
            if (sameName(t.text, "while")) return whileExpr();
            if (sameName(t.text, "do")) return doExpr();
            if (sameName(t.text, "try")) return tryExpr();
            if (sameName(t.text, "case")) return caseExpr();
            if (sameName(t.text, "struct")) return structDef();
            if (sameName(t.text, "fn") || sameName(t.text, "function") || sameName(t.text, "mapped")) return fnDef();
            if (sameName(t.text, "local") || sameName(t.text, "global")) return decl();
            if (sameName(t.text, "return")) return returnExpr();
            if (sameName(t.text, "exit")) {
                take();
                return finish(make(NodeKind::Exit));
            }
            if (sameName(t.text, "continue")) {
                take();
                return finish(make(NodeKind::Continue));
            }
            if (sameName(t.text, "macroscript")) return macroDef();
            if (sameName(t.text, "max") && peek(1).kind == Tok::Ident && isMaxCommand(peek(1).text))
                return maxCommand();
        }
        NodePtr e = orExpr();
        Tok k = peek().kind;
        if (k == Tok::Assign || k == Tok::PlusAssign || k == Tok::MinusAssign || k == Tok::StarAssign ||
            k == Tok::SlashAssign) {
            if (e->kind != NodeKind::Var && e->kind != NodeKind::Prop && e->kind != NodeKind::Index)
                fail(peek(), "<variable, property or index before =>");
            take();
            skipNewlines();
            return binary(NodeKind::Assign, k, std::move(e), expr());
        }
        return e;
    }

    NodePtr ifExpr() {
        auto n = make(NodeKind::If);
        take();
        n->kids.push_back(expr());
        skipNewlines();
        if (atWord("then")) {
            take();
        } else if (atWord("do")) {
            take();
        } else {
            fail(peek(), "then");
        }
        skipNewlines();
        n->kids.push_back(expr());
        if (continuesWith("else")) {
            take();
            skipNewlines();
            n->kids.push_back(expr());
        }
        return finish(std::move(n));
    }

    NodePtr forExpr() {
        auto n = make(NodeKind::For);
        take();
        if (!at(Tok::Ident) || isReserved(peek().text)) fail(peek(), "<loop variable>");
        n->name = take().text;
        if (atWord("in")) {
            take();
            n->kids.push_back(nullptr);  // body, set below
            n->kids.push_back(orExpr());
        } else if (at(Tok::Assign)) {
            take();
            n->range = true;
            n->kids.push_back(nullptr);
            n->kids.push_back(orExpr());
            expectWord("to");
            n->kids.push_back(orExpr());
            if (atWord("by")) {
                take();
                n->hasBy = true;
                n->kids.push_back(orExpr());
            }
        } else {
            fail(peek(), "in or =");
        }
        NodePtr where;
        if (atWord("where")) {
            take();
            where = orExpr();
        }
        skipNewlines();
        if (atWord("do")) {
            n->flag = false;
        } else if (atWord("collect")) {
            n->flag = true;
        } else {
            fail(peek(), "do or collect");
        }
        take();
        skipNewlines();
        n->kids[0] = expr();
        if (where) n->keys.emplace_back("where", std::move(where));
        return finish(std::move(n));
    }

    NodePtr whileExpr() {
        auto n = make(NodeKind::While);
        take();
        n->kids.push_back(expr());
        skipNewlines();
        expectWord("do");
        skipNewlines();
        n->kids.push_back(expr());
        return finish(std::move(n));
    }

    // "<keyword> <expr> <second keyword> <expr>": do ... while, try ... catch.
    NodePtr twoPartExpr(NodeKind kind, const char* second) {
        auto n = make(kind);
        take();
        skipNewlines();
        n->kids.push_back(expr());
        if (!continuesWith(second)) fail(peek(), second);
        take();
        skipNewlines();
        n->kids.push_back(expr());
        return finish(std::move(n));
    }

    NodePtr doExpr() { return twoPartExpr(NodeKind::DoWhile, "while"); }
    NodePtr tryExpr() { return twoPartExpr(NodeKind::Try, "catch"); }

    // case [<expr>] of ( <factor>: <expr> ... default: <expr> )
    NodePtr caseExpr() {
        auto n = make(NodeKind::Case);
        take();
        n->flag = !atWord("of");
        n->kids.push_back(n->flag ? expr() : nullptr);
        skipNewlines();
        expectWord("of");
        skipNewlines();
        expect(Tok::LParen, "(");
        bool haveDefault = false;
        for (;;) {
            skipSeparators();
            if (at(Tok::RParen)) break;
            NodePtr label;
            if (at(Tok::Keyword)) {
                // "name:" lexes as one token: the label is the variable, or default.
                Token t = take();
                if (sameName(t.text, "default")) {
                    if (haveDefault) fail(t, "", "case has more than one default");
                    haveDefault = true;
                } else {
                    label = make(NodeKind::Var);
                    label->name = lower(t.text);
                    label = finish(std::move(label));
                }
            } else {
                if (at(Tok::End)) fail(peek(), ")");
                label = operand();
                expect(Tok::Colon, ":");
            }
            skipNewlines();
            n->kids.push_back(std::move(label));
            n->kids.push_back(expr());
            endOfStatement(Tok::RParen);
        }
        take();
        return finish(std::move(n));
    }

    // struct <name> ( <member> [= <expr>] | <function definition>, ... )
    NodePtr structDef() {
        auto n = make(NodeKind::StructDef);
        take();
        if (!at(Tok::Ident) || isReserved(peek().text)) fail(peek(), "<struct name>");
        n->name = take().text;
        skipNewlines();
        expect(Tok::LParen, "(");
        skipNewlines();
        while (!at(Tok::RParen)) {
            std::string member;
            NodePtr value;
            if (atWord("fn") || atWord("function") || atWord("mapped")) {
                value = fnDef();
                member = lower(value->name);
            } else {
                if (!at(Tok::Ident) || isReserved(peek().text)) fail(peek(), "<member name>");
                member = lower(take().text);
                if (at(Tok::Assign)) {
                    take();
                    skipNewlines();
                    value = expr();
                }
            }
            for (const auto& m : n->keys)
                if (m.first == member) fail(peek(), "", "duplicate struct member: " + member);
            n->keys.emplace_back(member, std::move(value));
            skipNewlines();
            if (at(Tok::Comma)) {
                take();
                skipNewlines();
                if (at(Tok::RParen)) fail(peek(), "<member name>");
            } else if (!at(Tok::RParen)) {
                fail(peek(), ", or )");
            }
        }
        take();
        return finish(std::move(n));
    }

    NodePtr fnDef() {
        auto n = make(NodeKind::FnDef);
        if (sameName(take().text, "mapped")) {
            if (!atWord("fn") && !atWord("function")) fail(peek(), "fn or function");
            take();
        }
        if (!at(Tok::Ident) || isReserved(peek().text)) fail(peek(), "<function name>");
        n->name = take().text;
        for (;;) {
            if (at(Tok::Ident) && !isReserved(peek().text)) {
                n->params.push_back(take().text);
            } else if (at(Tok::Keyword)) {
                std::string key = lower(take().text);
                NodePtr def;
                if (!at(Tok::Assign) && !at(Tok::Keyword)) def = operand();
                n->keys.emplace_back(key, std::move(def));
            } else {
                break;
            }
        }
        expect(Tok::Assign, "=");
        skipNewlines();
        n->kids.push_back(expr());
        return finish(std::move(n));
    }

    NodePtr decl() {
        auto n = make(NodeKind::Decl);
        n->flag = sameName(take().text, "global");
        for (;;) {
            if (!at(Tok::Ident) || isReserved(peek().text)) fail(peek(), "<name>");
            n->params.push_back(take().text);
            if (at(Tok::Assign)) {
                take();
                skipNewlines();
                n->kids.push_back(expr());
            } else {
                n->kids.push_back(nullptr);
            }
            if (!at(Tok::Comma)) break;
            take();
            skipNewlines();
        }
        return finish(std::move(n));
    }

    NodePtr returnExpr() {
        auto n = make(NodeKind::Return);
        take();
        if (!at(Tok::Newline) && !at(Tok::Semicolon) && !at(Tok::End) && !at(Tok::RParen)) n->kids.push_back(expr());
        return finish(std::move(n));
    }

    NodePtr macroDef() {
        auto n = make(NodeKind::Macro);
        take();
        if (!at(Tok::Ident)) fail(peek(), "<macro name>");
        n->name = take().text;
        while (at(Tok::Keyword)) {
            std::string key = lower(take().text);
            n->keys.emplace_back(key, operand());
        }
        skipNewlines();
        if (!at(Tok::LParen)) fail(peek(), "(");
        n->kids.push_back(operand());
        return finish(std::move(n));
    }

    NodePtr maxCommand() {
        auto n = make(NodeKind::MaxCommand);
        take();
        while (at(Tok::Ident)) n->params.push_back(lower(take().text));
        return finish(std::move(n));
    }

    // Binary operators, loosest first. `not` is a prefix at its own level, between `and` and
    // the comparisons: `not a == b` is `not (a == b)`, `not a and b` is `(not a) and b`.
    struct BinaryOp {
        Tok tok;           // Tok::Ident for a word operator
        const char* word;  // the word, or null
        int level;
        bool right;  // right-associative
        NodeKind kind;
    };
    static constexpr int kNotLevel = 3;
    static constexpr BinaryOp kBinaryOps[] = {
        {Tok::Ident, "or", 1, false, NodeKind::Or},          {Tok::Ident, "and", 2, false, NodeKind::And},
        {Tok::Equal, nullptr, 4, false, NodeKind::Binary},   {Tok::NotEqual, nullptr, 4, false, NodeKind::Binary},
        {Tok::Less, nullptr, 4, false, NodeKind::Binary},    {Tok::LessEqual, nullptr, 4, false, NodeKind::Binary},
        {Tok::Greater, nullptr, 4, false, NodeKind::Binary}, {Tok::GreaterEqual, nullptr, 4, false, NodeKind::Binary},
        {Tok::Plus, nullptr, 5, false, NodeKind::Binary},    {Tok::Minus, nullptr, 5, false, NodeKind::Binary},
        {Tok::Star, nullptr, 6, false, NodeKind::Binary},    {Tok::Slash, nullptr, 6, false, NodeKind::Binary},
        {Tok::Caret, nullptr, 7, true, NodeKind::Binary},
    };

    const BinaryOp* binaryOpAhead() {
        const Token& t = peek();
        for (const BinaryOp& op : kBinaryOps)
            if (op.word ? atWord(op.word) : t.kind == op.tok) return &op;
        return nullptr;
    }

    NodePtr orExpr() { return binaryExpr(1); }

    // Precedence climbing over kBinaryOps: the operators of level minLevel and above.
    // A right-associative operator's right side recurses at its own level, so it is bounded
    // by the nesting guard; a left one's goes one level up and stays shallow.
    NodePtr binaryExpr(int minLevel) {
        NodePtr e;
        if (minLevel <= kNotLevel && atWord("not")) {
            Nest guard(*this);
            take();
            e = unary(NodeKind::Not, binaryExpr(kNotLevel));
        } else {
            e = asExpr();
        }
        while (const BinaryOp* op = binaryOpAhead()) {
            if (op->level < minLevel) break;
            const Tok tok = op->word ? Tok::End : take().kind;
            if (op->word) take();
            skipNewlines();
            NodePtr rhs;
            if (op->right) {
                Nest guard(*this);
                rhs = binaryExpr(op->level);
            } else {
                rhs = binaryExpr(op->level + 1);
            }
            e = binary(op->kind, tok, std::move(e), std::move(rhs));
        }
        return e;
    }
    NodePtr asExpr() {
        NodePtr e = unaryExpr();
        while (atWord("as")) {
            take();
            if (!at(Tok::Ident)) fail(peek(), "<class name>");
            auto n = make(NodeKind::As);
            n->name = lower(take().text);
            n->kids.push_back(std::move(e));
            e = finish(std::move(n));
        }
        return e;
    }
    NodePtr unaryExpr() {
        if (at(Tok::Minus)) {
            Nest guard(*this);
            take();
            return unary(NodeKind::Neg, unaryExpr());
        }
        return callExpr();
    }

    // An operand may start here: what a call takes as its next argument.
    bool startsOperand() {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Integer:
        case Tok::Float:
        case Tok::String:
        case Tok::Name:
        case Tok::ArrayOpen:
        case Tok::PathName:
        case Tok::LParen:
        case Tok::LBracket: return true;
        case Tok::Ident: return !isReserved(t.text);
        case Tok::Minus:
            // "f a -1": a minus with a blank before and none after starts a negative argument.
            return t.spaceBefore && !t.spaceAfter;
        default: return false;
        }
    }

    NodePtr callExpr() {
        NodePtr callee = operand();
        bool callable = callee->kind == NodeKind::Var || callee->kind == NodeKind::Prop ||
                        callee->kind == NodeKind::Index || callee->kind == NodeKind::Path;
        if (!callable || !(startsOperand() || at(Tok::Keyword))) return callee;
        auto call = make(NodeKind::Call);
        call->kids.push_back(std::move(callee));
        while (startsOperand() || at(Tok::Keyword)) {
            if (at(Tok::Keyword)) {
                std::string key = lower(take().text);
                call->keys.emplace_back(key, argument());
            } else {
                call->kids.push_back(argument());
            }
        }
        return finish(std::move(call));
    }
    NodePtr argument() {
        if (at(Tok::Minus)) {
            Nest guard(*this);
            take();
            return unary(NodeKind::Neg, argument());
        }
        return operand();
    }

    // A primary with its postfix forms: .property, [index], () for a call without arguments.
    NodePtr operand() {
        Nest guard(*this);
        NodePtr e = primary();
        for (;;) {
            if (at(Tok::Dot) && (peek(1).kind == Tok::Ident || peek(1).kind == Tok::Keyword)) {
                if (peek(1).kind == Tok::Keyword) break;
                take();
                auto n = make(NodeKind::Prop);
                n->name = lower(take().text);
                n->kids.push_back(std::move(e));
                e = finish(std::move(n));
            } else if (at(Tok::LBracket) && !peek().spaceBefore) {
                take();
                skipNewlines();
                auto n = make(NodeKind::Index);
                n->kids.push_back(std::move(e));
                n->kids.push_back(expr());
                skipNewlines();
                expect(Tok::RBracket, "]");
                e = finish(std::move(n));
            } else if (at(Tok::LParen) && peek(1).kind == Tok::RParen) {
                take();
                take();
                auto n = make(NodeKind::Call);
                n->kids.push_back(std::move(e));
                e = finish(std::move(n));
            } else {
                break;
            }
        }
        return e;
    }

    NodePtr literal(ValueRef v) {
        auto n = make(NodeKind::Literal);
        n->literal = std::move(v);
        take();
        return finish(std::move(n));
    }

    NodePtr primary() {
        const Token& t = peek();
        switch (t.kind) {
        case Tok::Integer: return literal(makeInt(t.integer));
        case Tok::Float: return literal(makeFloat(t.number));
        case Tok::String: return literal(makeString(t.text));
        case Tok::Name: return literal(makeName(t.text));
        case Tok::PathName: {
            auto n = make(NodeKind::Path);
            n->name = t.text;
            n->flag = t.integer != 0;
            take();
            return finish(std::move(n));
        }
        case Tok::Ident: {
            if (isReserved(t.text)) fail(t, "<factor>");
            // The constants are literals, so that "if true 1" is not a call of true.
            if (sameName(t.text, "true")) return literal(ValueRef(&true_value));
            if (sameName(t.text, "false")) return literal(ValueRef(&false_value));
            if (sameName(t.text, "undefined")) return literal(ValueRef(&undefined));
            if (sameName(t.text, "ok")) return literal(ValueRef(&ok));
            if (sameName(t.text, "unsupplied")) return literal(ValueRef(&unsupplied()));
            auto n = make(NodeKind::Var);
            n->name = lower(t.text);
            take();
            return finish(std::move(n));
        }
        case Tok::ArrayOpen: return arrayLiteral();
        case Tok::LBracket: return pointLiteral();
        case Tok::LParen: return block();
        case Tok::Error: take(); break;
        default: break;
        }
        fail(peek(), "<factor>");
    }

    // One or more expressions separated by commas, line breaks allowed around each, as kids of n.
    void expressionList(Node& n) {
        for (;;) {
            n.kids.push_back(expr());
            skipNewlines();
            if (!at(Tok::Comma)) break;
            take();
            skipNewlines();
        }
    }

    NodePtr arrayLiteral() {
        auto n = make(NodeKind::ArrayLit);
        take();
        skipNewlines();
        if (!at(Tok::RParen)) expressionList(*n);
        expect(Tok::RParen, ")");
        return finish(std::move(n));
    }

    // [x, y, z]: kept as a call of the Point3 constructor.
    NodePtr pointLiteral() {
        auto n = make(NodeKind::Call);
        auto fn = make(NodeKind::Var);
        fn->name = "point3";
        n->kids.push_back(finish(std::move(fn)));
        take();
        skipNewlines();
        expressionList(*n);
        expect(Tok::RBracket, "]");
        return finish(std::move(n));
    }

    NodePtr block() {
        auto n = make(NodeKind::Block);
        take();
        for (;;) {
            skipSeparators();
            if (at(Tok::RParen)) break;
            if (at(Tok::End)) fail(peek(), ")");
            n->kids.push_back(expr());
            endOfStatement(Tok::RParen);
        }
        take();
        return finish(std::move(n));
    }

    Lexer lex_;
    std::string_view text_;
    std::deque<Token> buf_;
    int nesting_ = 0;
};

}  // namespace

std::shared_ptr<Program> parseProgram(std::string_view text) {
    Parser p(text);
    auto prog = std::make_shared<Program>();
    prog->root = p.program();
    return prog;
}

}  // namespace maxscript
