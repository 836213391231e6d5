#include "core/text_pieces.h"

namespace skyvane::core::textPieces {

namespace {

bool isHigh(char16_t unit)
{
    return unit >= 0xD800 && unit < 0xDC00;
}

bool isLow(char16_t unit)
{
    return unit >= 0xDC00 && unit < 0xE000;
}

// The length of the code point that starts at i: 2 for a surrogate pair, else 1.
int codePointLength(std::u16string_view text, int i)
{
    const auto at = static_cast<std::size_t>(i);
    return at + 1 < text.size() && isHigh(text[at]) && isLow(text[at + 1]) ? 2 : 1;
}

// The start of the code point that holds offset i.
int codePointStart(std::u16string_view text, int i)
{
    const auto at = static_cast<std::size_t>(i);
    return i > 0 && at < text.size() && isLow(text[at]) && isHigh(text[at - 1]) ? i - 1 : i;
}

class Walk {
public:
    Walk(std::u16string_view text, KindOf kindOf) : text_(text), kindOf_(kindOf) {}

    int length() const { return static_cast<int>(text_.size()); }

    Kind kindAt(int i) const
    {
        const auto at = static_cast<std::size_t>(i);
        const char32_t code = codePointLength(text_, i) == 2
                                  ? 0x10000 + ((char32_t{text_[at]} - 0xD800) << 10) +
                                        (char32_t{text_[at + 1]} - 0xDC00)
                                  : char32_t{text_[at]};
        return kindOf_(code);
    }

    // The end of the piece that starts at i.
    int pieceEnd(int i, Boundary boundary) const
    {
        if (boundary != Boundary::Word)
            return boundary == Boundary::Character ? i + codePointLength(text_, i) : length();
        const Kind kind = kindAt(i);
        int end = i + codePointLength(text_, i);
        if (kind == Kind::Other)
            return end;
        while (end < length() && kindAt(end) == kind)
            end += codePointLength(text_, end);
        return end;
    }

    // The start of the piece that holds offset i, which lies inside the text.
    int pieceStart(int i, Boundary boundary) const
    {
        if (boundary != Boundary::Word)
            return boundary == Boundary::Character ? codePointStart(text_, i) : 0;
        int start = codePointStart(text_, i);
        const Kind kind = kindAt(start);
        if (kind == Kind::Other)
            return start;
        while (start > 0) {
            const int previous = codePointStart(text_, start - 1);
            if (kindAt(previous) != kind)
                break;
            start = previous;
        }
        return start;
    }

private:
    std::u16string_view text_;
    KindOf kindOf_;
};

} // namespace

Piece pieceOf(std::u16string_view text, int offset, Boundary boundary, Side side, KindOf kindOf)
{
    const Walk walk(text, kindOf);
    const int length = walk.length();
    if (length == 0 || offset < 0 || offset > length)
        return {};
    // The end of the text holds no character; the word there is the last one, the line the
    // whole text.
    if (offset == length && boundary == Boundary::Character && side == Side::At)
        return {};
    const int inside = offset == length ? length - 1 : offset;
    const int start = walk.pieceStart(inside, boundary);
    const int end = walk.pieceEnd(start, boundary);
    switch (side) {
    case Side::At:
        return {start, end};
    case Side::Before:
        if (offset == length && boundary == Boundary::Character)
            return {start, end};
        if (start == 0)
            return {};
        return {walk.pieceStart(start - 1, boundary), start};
    case Side::After:
        if (offset == length || end == length)
            return {};
        return {end, walk.pieceEnd(end, boundary)};
    }
    return {};
}

} // namespace skyvane::core::textPieces
