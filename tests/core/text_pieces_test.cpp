#include "core/text_pieces.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace skyvane::core::textPieces;

namespace {

// Word characters as far as these texts need them: ASCII letters, digits and "_".
Kind asciiKind(char32_t code)
{
    if ((code >= U'a' && code <= U'z') || (code >= U'A' && code <= U'Z') ||
        (code >= U'0' && code <= U'9') || code == U'_')
        return Kind::Word;
    if (code == U' ')
        return Kind::Space;
    return Kind::Other;
}

struct PieceCase {
    std::u16string text;
    int offset;
    Boundary boundary;
    Side side;
    int start;
    int end;
};

void PrintTo(const PieceCase& c, std::ostream* os)
{
    *os << "text of " << c.text.size() << " units at " << c.offset << ", boundary "
        << static_cast<int>(c.boundary) << ", side " << static_cast<int>(c.side);
}

class Pieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(Pieces, AreFoundWithoutWalkingPastTheText)
{
    const PieceCase& c = GetParam();
    const Piece found = pieceOf(c.text, c.offset, c.boundary, c.side, asciiKind);
    EXPECT_EQ(found.start, c.start);
    EXPECT_EQ(found.end, c.end);
}

constexpr auto Char = Boundary::Character;
constexpr auto Word = Boundary::Word;
constexpr auto Line = Boundary::Line;
const std::u16string path = u"/cache/fall_day1.bmp";
const std::u16string spaced = u"C:\\My  Pictures\\x.bmp";
const std::u16string emoji = u"a\U0001F600b"; // a surrogate pair between two letters
const std::u16string lone = u"a\xD800"
                            u"b"; // a byte that is not text, kept as a lone half

INSTANTIATE_TEST_SUITE_P(
    TextBoxes, Pieces,
    ::testing::Values(
        // The questions that freeze a finder that walks past the text: the start of a text that
        // begins with a separator, and the end of any text.
        PieceCase{path, 0, Word, Side::At, 0, 1}, PieceCase{path, 20, Word, Side::At, 17, 20},
        PieceCase{path, 0, Line, Side::At, 0, 20}, PieceCase{path, 20, Line, Side::At, 0, 20},
        PieceCase{u"10", 2, Word, Side::At, 0, 2}, PieceCase{u"10", 2, Word, Side::Before, -1, -1},
        // Words of a path: runs of letters, digits and "_"; each separator on its own.
        PieceCase{path, 1, Word, Side::At, 1, 6}, PieceCase{path, 5, Word, Side::At, 1, 6},
        PieceCase{path, 6, Word, Side::At, 6, 7}, PieceCase{path, 10, Word, Side::At, 7, 16},
        PieceCase{path, 10, Word, Side::Before, 6, 7},
        PieceCase{path, 10, Word, Side::After, 16, 17},
        PieceCase{path, 0, Word, Side::Before, -1, -1}, PieceCase{path, 0, Word, Side::After, 1, 6},
        PieceCase{path, 20, Word, Side::Before, 16, 17},
        PieceCase{path, 20, Word, Side::After, -1, -1},
        PieceCase{path, 17, Word, Side::After, -1, -1},
        // A run of spaces is one piece.
        PieceCase{spaced, 5, Word, Side::At, 5, 7}, PieceCase{spaced, 7, Word, Side::Before, 5, 7},
        PieceCase{spaced, 3, Word, Side::At, 3, 5}, PieceCase{spaced, 3, Word, Side::Before, 2, 3},
        // Characters: a surrogate pair is one, from either of its halves; a lone half is a
        // character of its own.
        PieceCase{emoji, 1, Char, Side::At, 1, 3}, PieceCase{emoji, 2, Char, Side::At, 1, 3},
        PieceCase{emoji, 3, Char, Side::Before, 1, 3}, PieceCase{emoji, 0, Char, Side::After, 1, 3},
        PieceCase{emoji, 1, Word, Side::At, 1, 3}, PieceCase{emoji, 4, Char, Side::At, -1, -1},
        PieceCase{emoji, 4, Char, Side::Before, 3, 4},
        PieceCase{emoji, 0, Char, Side::Before, -1, -1}, PieceCase{lone, 1, Char, Side::At, 1, 2},
        PieceCase{lone, 2, Char, Side::Before, 1, 2},
        // One line: the whole text, with nothing before or after.
        PieceCase{path, 7, Line, Side::At, 0, 20}, PieceCase{path, 7, Line, Side::Before, -1, -1},
        PieceCase{path, 7, Line, Side::After, -1, -1},
        // Nothing where there is no text.
        PieceCase{u"", 0, Word, Side::At, -1, -1}, PieceCase{path, 21, Word, Side::At, -1, -1},
        PieceCase{path, -1, Char, Side::At, -1, -1}));

} // namespace
