// Scans listener lines by MAXScript's lexical rules, only as far as needed to balance them.
#include "ListenerInput.h"

namespace maxhost {

void ListenerInput::Scan(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        char next = i + 1 < line.size() ? line[i + 1] : '\0';
        switch (state_) {
        case State::String:  // "...": a backslash takes the next character with it
            if (c == '\\') ++i;
            else if (c == '"') state_ = State::Code;
            break;
        case State::VerbatimString:  // @"...": no escapes at all
            if (c == '"') state_ = State::Code;
            break;
        case State::QuotedPath:  // $'...': a backslash escapes a quote or a wildcard
            if (c == '\\') ++i;
            else if (c == '\'') state_ = State::Code;
            break;
        case State::BlockComment:
            if (c == '*' && next == '/') {
                state_ = State::Code;
                ++i;
            }
            break;
        case State::Code:
            if (c == '-' && next == '-') return;  // the rest of the line is a comment
            if (c == '/' && next == '*') {
                state_ = State::BlockComment;
                ++i;
                break;
            }
            if (c != ' ' && c != '\t' && c != '\r') hasCode_ = true;
            if (c == '"') {
                state_ = State::String;
            } else if (c == '@' && next == '"') {
                state_ = State::VerbatimString;
                ++i;
            } else if (c == '$' && next == '\'') {
                state_ = State::QuotedPath;
                ++i;
            } else if (c == '(') {
                ++depth_;
            } else if (c == ')') {
                --depth_;
            }
            break;
        }
    }
}

bool ListenerInput::AddLine(std::string_view line) {
    if (!text_.empty()) text_ += '\n';
    text_.append(line);
    Scan(line);
    // An unmatched ')' cannot be repaired by more lines: hand it on so the interpreter reports it.
    return state_ == State::Code && depth_ <= 0;
}

std::string ListenerInput::Take() {
    std::string out;
    out.swap(text_);
    state_ = State::Code;
    depth_ = 0;
    hasCode_ = false;
    return out;
}

}  // namespace maxhost
