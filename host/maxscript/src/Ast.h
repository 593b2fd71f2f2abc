// Syntax tree: what the parser builds and the evaluator walks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Lexer.h"
#include "Ref.h"

namespace maxscript {

enum class NodeKind {
    Literal,   // value
    Var,       // name
    Path,      // name = pattern, flag = quoted; empty pattern: the selection
    ArrayLit,  // kids
    Block,     // kids; value of the last
    Call,      // kids[0] = function, kids[1..] = positional; keys = keyword arguments
    Prop,      // kids[0].name
    Index,     // kids[0][kids[1]]
    Neg,       // -kids[0]
    Binary,    // kids[0] op kids[1]
    And,
    Or,
    Not,
    Assign,   // kids[0] (Var, Prop or Index) op= kids[1]
    If,       // kids: cond, then[, else]
    For,      // name = variable; flag = collect; kids: body, collection | from, to[, by]; keys: where
    While,    // kids: cond, body
    DoWhile,  // kids: body, cond
    Try,      // kids: body, handler
    FnDef,    // name; params; keys = keyword params (null default: unsupplied); kids[0] = body
    Decl,     // flag = global; params = names; kids[i] = initial value or null
    Return,   // kids[0] optional
    Exit,
    Continue,
    Macro,       // name; keys = category, buttonText, ...; kids[0] = body
    MaxCommand,  // params = words
    As,          // kids[0] as name
    StructDef,   // name; keys = members: (name, default or null, or a FnDef for a member function)
    Case,        // flag = has a test; kids: test or null, then label, expression pairs (null label: default)
};

struct Node {
    NodeKind kind = NodeKind::Literal;
    int line = 0;
    std::string name;
    Tok op = Tok::End;
    bool flag = false;
    bool range = false;
    bool hasBy = false;
    ValueRef literal;
    std::vector<std::unique_ptr<Node>> kids;
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> keys;
    std::vector<std::string> params;
    int depth = 1;  // height of the subtree, bounded by the parser
};

using NodePtr = std::unique_ptr<Node>;

}  // namespace maxscript
