#include "gui/qt/text.h"
#include "qt_driver.h"
#include "qt_print.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace skyvane;
using gui::qt::toBytes;
using gui::qt::toText;
using test::QtDriver;

namespace {

// Values as a settings file may hold them, each with the text the box shows for it (escaped
// bytes as U+DC80 to U+DCFF).
struct Value {
    core::Bytes bytes;
    std::u16string text;
};

// Bytes as a C string would spell them, for failure messages.
std::string spelled(const core::Bytes& bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            out += {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
        }
    }
    return out;
}

void PrintTo(const Value& v, std::ostream* os)
{
    *os << '"' << spelled(v.bytes) << '"';
}

class Values : public ::testing::TestWithParam<Value> {};

TEST_P(Values, BecomeTextAndComeBackByteForByte)
{
    const Value& v = GetParam();
    const QString text = toText(v.bytes);
    EXPECT_EQ(text, QString::fromStdU16String(v.text));
    EXPECT_EQ(toBytes(text), v.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Values,
    ::testing::Values(
        Value{"", u""}, Value{"/aw/fall_day1.bmp", u"/aw/fall_day1.bmp"},
        Value{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", u"caf\u00e9 \u20ac \U0001F600"},
        // Code page 1252 and lone bytes.
        Value{"caf\xe9.bmp", u"caf\xdce9.bmp"}, Value{"1\xff", u"1\xdcff"},
        Value{"\x80\xbf", u"\xdc80\xdcbf"},
        // Sequences that look like UTF-8 and are not: cut short, overlong, a
        // surrogate, past U+10FFFF, a lead byte that never starts one.
        Value{"\xe2\x82", u"\xdce2\xdc82"}, Value{"\xe2\x82x", u"\xdce2\xdc82x"},
        Value{"\xc0\xaf", u"\xdcc0\xdcaf"}, Value{"\xe0\x80\xaf", u"\xdce0\xdc80\xdcaf"},
        Value{"\xed\xb3\xa9", u"\xdced\xdcb3\xdca9"},
        Value{"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"}, Value{"\xf5\x80", u"\xdcf5\xdc80"},
        Value{"\xf0\x9f\x98", u"\xdcf0\xdc9f\xdc98"}));

// Every string of up to four bytes drawn from the values where UTF-8's rules change comes back
// whole, and one that is valid UTF-8 reads as Qt reads it.
TEST(Text, EveryShortValueComesBackAndValidUtf8ReadsAsQtReadsIt)
{
    static constexpr unsigned char edges[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f,
                                              0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0,
                                              0xe1, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
    std::vector<core::Bytes> values{""};
    for (std::size_t from = 0, length = 0; length < 4; ++length) {
        const std::size_t to = values.size();
        for (std::size_t i = from; i < to; ++i)
            for (const unsigned char byte : edges)
                values.push_back(values[i] + static_cast<char>(byte));
        from = to;
    }
    int failures = 0;
    for (const core::Bytes& bytes : values) {
        const QString text = toText(bytes);
        const QString qt = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const bool valid = qt.toUtf8().toStdString() == bytes;
        if ((toBytes(text) != bytes || (valid && text != qt)) && ++failures <= 5)
            ADD_FAILURE() << "\"" << spelled(bytes) << "\" comes back as \""
                          << spelled(toBytes(text)) << '"';
    }
    EXPECT_EQ(failures, 0);
}

TEST(Text, AHalfOfACharacterFromElsewhereIsSavedAsTheReplacementCharacter)
{
    EXPECT_EQ(toBytes(QString(QChar(0xD83D))), "\xef\xbf\xbd");
    EXPECT_EQ(toBytes(QString(QChar(0xDC7F))), "\xef\xbf\xbd") << "below the escaped bytes";
}

// An edit typed into Text1, which holds BYTES, saves AFTER: what the user did not change stays.
struct Edit {
    const char* what;
    core::Bytes bytes;
    std::function<void(QLineEdit*)> edit;
    core::Bytes after;
};

void PrintTo(const Edit& e, std::ostream* os)
{
    *os << e.what << " in \"" << spelled(e.bytes) << '"';
}

class Edits : public ::testing::TestWithParam<Edit> {};

TEST_P(Edits, KeepTheBytesTheUserDidNotChange)
{
    const Edit& e = GetParam();
    QtDriver copy(QtDriver::Role::Settings, e.bytes + "\r\n10\r\n");
    QLineEdit* box = copy.text("Text1");
    box->setFocus();
    e.edit(box);
    EXPECT_EQ(copy.rules->sigpathValue(), e.after) << e.what;
    copy.click("Command2");
    EXPECT_EQ(copy.system.files["/app/skyvane.ini"], e.after + "\r\n10\r\n") << e.what;
}

void typeAtEnd(QLineEdit* box)
{
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, "x");
}

INSTANTIATE_TEST_SUITE_P(
    Text1, Edits,
    ::testing::Values(Edit{"a letter typed at the end", "caf\xe9.bmp", typeAtEnd, "caf\xe9.bmpx"},
                      Edit{"a letter typed at the start", "J\xfcrgen\\\xff.bmp",
                           [](QLineEdit* box) {
                               QTest::keyClick(box, Qt::Key_Home);
                               QTest::keyClicks(box, "C:");
                           },
                           "C:J\xfcrgen\\\xff.bmp"},
                      Edit{"the escaped byte deleted", "caf\xe9.bmp",
                           [](QLineEdit* box) {
                               box->setCursorPosition(4);
                               QTest::keyClick(box, Qt::Key_Backspace);
                           },
                           "caf.bmp"},
                      Edit{"a letter between two halves of a cut sequence", "\xe2x\x82\xac",
                           [](QLineEdit* box) {
                               box->setCursorPosition(2);
                               QTest::keyClick(box, Qt::Key_Backspace);
                           },
                           "\xe2\x82\xac"},
                      Edit{"text that is UTF-8 beside bytes that are not", "\xe9t\xc3\xa9",
                           typeAtEnd, "\xe9t\xc3\xa9x"},
                      Edit{"everything replaced", "caf\xe9.bmp",
                           [](QLineEdit* box) {
                               box->selectAll();
                               QTest::keyClicks(box, "new.bmp");
                           },
                           "new.bmp"},
                      Edit{"a part cut and pasted elsewhere", "caf\xe9-a.bmp",
                           [](QLineEdit* box) {
                               box->setSelection(2, 2); // "f" and the escaped byte
                               box->cut();
                               QTest::keyClick(box, Qt::Key_End);
                               box->paste();
                           },
                           "ca-a.bmpf\xe9"}));

// The escaped bytes are the box's only: a screen reader reads them as the replacement
// character, one for one, so that its offsets stay the box's.
TEST(Text, AScreenReaderReadsAnEscapedByteAsTheReplacementCharacter)
{
    QtDriver copy(QtDriver::Role::Settings, "caf\xe9.bmp\r\n10\r\n");
    QAccessibleInterface* target = QAccessible::queryAccessibleInterface(copy.text("Text1"));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->text(QAccessible::Value), u"caf\uFFFD.bmp");
    ASSERT_NE(target->textInterface(), nullptr);
    EXPECT_EQ(target->textInterface()->characterCount(), 8);
    copy.text("Text1")->setText(toText("caf\xc3\xa9 \xf0\x9f\x98\x80\xe9"));
    EXPECT_EQ(target->text(QAccessible::Value), u"caf\u00e9 \U0001F600\uFFFD")
        << "a character beyond the first 65,536 is no escaped byte";
}

} // namespace
