#include "core/message_request.h"

#include <gtest/gtest.h>

#include <string>

using skyvane::core::MessageStyle;
namespace messageRequest = skyvane::core::messageRequest;

namespace {

TEST(MessageRequest, EveryByteOfBothTextsComesBack)
{
    const messageRequest::Message cases[] = {
        {MessageStyle::OkOnly, "Skyvane error", "The file was not found."},
        {MessageStyle::YesNoCancelQuestion, "Exit", "Do you want to save changes?"},
        {MessageStyle::OkOnly, "", ""},
        // Line ends, a head-like line and a NUL inside the texts are the texts' own.
        {MessageStyle::OkOnly, "two\nlines", std::string("0 1 2\n\0\r\n", 9)},
        {MessageStyle::YesNoCancelQuestion, std::string(70000, 't'), std::string(100, '\n')},
    };
    for (const messageRequest::Message& sent : cases) {
        const auto got = messageRequest::parse(messageRequest::format(sent));
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(got.value().style, sent.style);
        EXPECT_EQ(got.value().title, sent.title);
        EXPECT_EQ(got.value().prompt, sent.prompt);
    }
}

TEST(MessageRequest, RefusesWhatIsNoMessage)
{
    const struct {
        std::string input;
        const char* reason; // a piece of what the refusal says
    } cases[] = {
        {"", "no message head line"},
        {"0 1 1", "no message head line"},
        {std::string(200, '1') + "\n", "no message head line"},
        {"0 1\nab", "not \"STYLE"},
        {"0 1 1 1\nab", "not \"STYLE"},
        {"x 1 1\nab", "not \"STYLE"},
        {"0 -1 1\nab", "not \"STYLE"},
        {" 0 1 1\nab", "not \"STYLE"},
        {"0 1 1\na", "holds 1 bytes"},
        {"0 1 1\nabc", "holds 3 bytes"},
        {"0 18446744073709551615 2\nab", "holds 2 bytes"},
        {"0 99999999999999999999999 2\nab", "not \"STYLE"},
        // A style it cannot show is no OK-only box: the answer would be one nobody gave.
        {"4 1 1\nab", "style 4 is not one"},
        {"36 1 1\nab", "style 36 is not one"},
        {"-35 1 1\nab", "style -35 is not one"},
    };
    for (const auto& c : cases) {
        const auto got = messageRequest::parse(c.input);
        ASSERT_FALSE(got) << "accepted: " << c.input.substr(0, 40);
        EXPECT_NE(got.error().find(c.reason), std::string::npos)
            << c.input.substr(0, 40) << ": " << got.error();
    }
}

} // namespace
