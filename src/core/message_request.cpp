#include "core/message_request.h"

#include <charconv>
#include <string>
#include <system_error>

namespace skyvane::core::messageRequest {

namespace {

// One decimal number of the head and the space or line end after it; false where there is
// none.
template <typename Number> bool takeNumber(std::string_view& head, Number& number, char after)
{
    const char* end = head.data() + head.size();
    const auto [stop, error] = std::from_chars(head.data(), end, number);
    if (error != std::errc() || stop == head.data() || stop == end || *stop != after)
        return false;
    head.remove_prefix(static_cast<std::size_t>(stop - head.data()) + 1);
    return true;
}

} // namespace

Bytes format(const Message& message)
{
    return std::to_string(static_cast<int>(message.style)) + ' ' +
           std::to_string(message.title.size()) + ' ' + std::to_string(message.prompt.size()) +
           '\n' + message.title + message.prompt;
}

Result<Message, Bytes> parse(std::string_view input)
{
    const std::size_t headEnd = input.substr(0, longestHead).find('\n');
    if (headEnd == std::string_view::npos)
        return fail(Bytes("no message head line"));
    std::string_view head = input.substr(0, headEnd + 1);
    int style = 0;
    std::size_t titleLength = 0;
    std::size_t promptLength = 0;
    if (!takeNumber(head, style, ' ') || !takeNumber(head, titleLength, ' ') ||
        !takeNumber(head, promptLength, '\n') || !head.empty())
        return fail(Bytes("the message head line is not \"STYLE TITLE-LENGTH PROMPT-LENGTH\""));
    const std::string_view texts = input.substr(headEnd + 1);
    if (titleLength > texts.size() || promptLength != texts.size() - titleLength)
        return fail("the message holds " + std::to_string(texts.size()) +
                    " bytes after its head line, not the " + std::to_string(titleLength) + " + " +
                    std::to_string(promptLength) + " it announces");
    Message message;
    if (style == static_cast<int>(MessageStyle::OkOnly))
        message.style = MessageStyle::OkOnly;
    else if (style == static_cast<int>(MessageStyle::YesNoCancelQuestion))
        message.style = MessageStyle::YesNoCancelQuestion;
    else
        return fail("message style " + std::to_string(style) + " is not one this program shows");
    message.title = Bytes(texts.substr(0, titleLength));
    message.prompt = Bytes(texts.substr(titleLength));
    return message;
}

} // namespace skyvane::core::messageRequest
