#pragma once

#include "core/bytes.h"

#include <QString>

#include <cstddef>

// The one place where the core's bytes become Qt's text and back. Bytes are read as UTF-8, as
// Linux names files. A byte that is no part of valid UTF-8 (a name in code page 1252, say)
// becomes a lone surrogate, U+DC80 to U+DCFF for the bytes 0x80 to 0xFF, as Python's
// "surrogateescape" does, and turns back into that byte: an edit of a value keeps every byte
// that the user did not change. The box shows such a character as the replacement character,
// and a screen reader reads it as one.
namespace skyvane::gui::qt {

namespace text_detail {

constexpr char16_t escapedByteBase = 0xDC00;

// The length of the valid UTF-8 sequence that starts at bytes[i], or 0 if none does: no
// overlong form, no surrogate, nothing past U+10FFFF.
inline std::size_t sequenceLength(const core::Bytes& bytes, std::size_t i)
{
    const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    const auto follows = [&](std::size_t k, unsigned char low, unsigned char high) {
        return i + k < bytes.size() && at(i + k) >= low && at(i + k) <= high;
    };
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

inline void appendUtf8(core::Bytes& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace text_detail

inline QString toText(const core::Bytes& bytes)
{
    using namespace text_detail;
    // No more units than bytes: a sequence of four bytes makes two.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype n = 0;
    const auto at = [&bytes](std::size_t k) -> char32_t {
        return static_cast<unsigned char>(bytes[k]);
    };
    for (std::size_t i = 0; i < bytes.size();) {
        switch (sequenceLength(bytes, i)) {
        case 0:
            out[n++] = static_cast<char16_t>(escapedByteBase | at(i));
            i += 1;
            break;
        case 1:
            out[n++] = static_cast<char16_t>(at(i));
            i += 1;
            break;
        case 2:
            out[n++] = static_cast<char16_t>(((at(i) & 0x1F) << 6) | (at(i + 1) & 0x3F));
            i += 2;
            break;
        case 3:
            out[n++] = static_cast<char16_t>(((at(i) & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) |
                                             (at(i + 2) & 0x3F));
            i += 3;
            break;
        default: {
            const char32_t code = ((at(i) & 0x07) << 18) | ((at(i + 1) & 0x3F) << 12) |
                                  ((at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
            out[n++] = QChar::highSurrogate(code);
            out[n++] = QChar::lowSurrogate(code);
            i += 4;
            break;
        }
        }
    }
    text.truncate(n);
    return text;
}

inline core::Bytes toBytes(const QString& text)
{
    using namespace text_detail;
    core::Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (unit >= escapedByteBase + 0x80 && unit <= escapedByteBase + 0xFF) {
            bytes += static_cast<char>(unit & 0xFF);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, QChar::ReplacementCharacter); // a half of a character from outside
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace skyvane::gui::qt
