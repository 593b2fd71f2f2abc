// Groups the listener's input lines into complete pieces of script: a line that leaves a
// parenthesis, a string literal or a block comment open waits for the lines that close it.
#pragma once

#include <string>
#include <string_view>

namespace maxhost {

class ListenerInput {
public:
    // Adds one line (without its line end). True when the text gathered so far is complete.
    bool AddLine(std::string_view line);
    // The gathered text (lines joined by '\n'); the gathering starts again.
    std::string Take();
    // True when lines are waiting for their closing parenthesis, quote or comment end.
    bool Pending() const { return !text_.empty(); }
    // True when the gathered text holds more than blanks and comments: something to run.
    bool HasCode() const { return hasCode_; }

private:
    enum class State { Code, String, VerbatimString, QuotedPath, BlockComment };
    void Scan(std::string_view line);

    std::string text_;
    State state_ = State::Code;
    long depth_ = 0;
    bool hasCode_ = false;
};

}  // namespace maxhost
