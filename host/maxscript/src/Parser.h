// Parser: builds the syntax tree of a MAXScript text, with MAXScript's precedence and its rule
// that a call's arguments are the operands that follow the function on the same line.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Ast.h"

namespace maxscript {

// A parsed text: the tree of its top-level expressions (a Block).
struct Program {
    NodePtr root;
};

// Parses the whole text; throws MAXScriptException ("-- Syntax error: ...") on bad text.
std::shared_ptr<Program> parseProgram(std::string_view text);

// Bounds that keep parsing and evaluation off the end of the C stack.
constexpr int kMaxParseNesting = 128;
constexpr int kMaxTreeDepth = 256;

}  // namespace maxscript
