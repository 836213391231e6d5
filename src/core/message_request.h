#pragma once

#include "core/bytes.h"
#include "core/result.h"
#include "core/window.h"

#include <string_view>

// How the background copy hands one message to the process that shows it: a head line
// "STYLE TITLE-LENGTH PROMPT-LENGTH\n", then the title's bytes and the prompt's. The lengths
// let either text hold any byte, line ends included, and let the reader know when it has
// all of it.
namespace skyvane::core::messageRequest {

struct Message {
    MessageStyle style = MessageStyle::OkOnly;
    Bytes title;
    Bytes prompt;
};

Bytes format(const Message& message);

// The head line is never longer than this, so a reader can stop early on input that is none.
constexpr std::size_t longestHead = 64;

// The message, or why the input is none: a style this program does not show is refused
// rather than shown with other buttons, so that no answer is given to a question that was
// never asked.
Result<Message, Bytes> parse(std::string_view input);

} // namespace skyvane::core::messageRequest
