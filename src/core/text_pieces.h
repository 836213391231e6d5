#pragma once

#include <string_view>

// The pieces of a one-line text that a screen reader asks for, by character, word or line, as
// offsets in UTF-16 units (the units of the toolkits' text). Every question has an answer
// found in one walk over the text, never past its ends.
namespace skyvane::core::textPieces {

// A character is one code point (a surrogate pair is not split). A word is a run of word
// characters, a run of spaces, or any other character on its own ("/", "."). A line, like a
// sentence and a paragraph, is the whole text, which is one line.
enum class Boundary { Character, Word, Line };

// Where the piece lies relative to the offset: the one that holds it, the one before or the
// one after that.
enum class Side { At, Before, After };

// What a code point counts as in a word; the toolkit knows the letters of every script.
enum class Kind { Word, Space, Other };
using KindOf = Kind (*)(char32_t);

// Offsets of a piece, or -1, -1 where there is none.
struct Piece {
    int start = -1;
    int end = -1;
};

// At the end of the text, the word at the offset is the last one, the line the whole text, and
// the character there none. An offset outside the text has no piece.
Piece pieceOf(std::u16string_view text, int offset, Boundary boundary, Side side, KindOf kindOf);

} // namespace skyvane::core::textPieces
