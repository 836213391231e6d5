#include "os/win32/text.h"

#include <windows.h>

namespace skyvane::os::win32 {

namespace {

UINT valueCodePage = CP_ACP;

} // namespace

void valuesInUtf8(bool utf8)
{
    valueCodePage = utf8 ? CP_UTF8 : CP_ACP;
}

std::wstring widen(const core::Bytes& bytes)
{
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(valueCodePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(valueCodePage, 0, bytes.data(), size, text.data(), length);
    return text;
}

namespace {

// Values in UTF-8, or an ANSI code page that is UTF-8 ("Use Unicode UTF-8 for worldwide
// language support"): Windows takes neither WC_NO_BEST_FIT_CHARS nor a used-default flag for
// it, and a text that cannot be held is one with a lone surrogate, which WC_ERR_INVALID_CHARS
// refuses.
bool ansiIsUtf8()
{
    return valueCodePage == CP_UTF8 || GetACP() == CP_UTF8;
}

// The text in the ANSI code page; nothing when a character cannot be held exactly (or the
// conversion fails), unless lossy, which puts the code page's default character there.
std::optional<core::Bytes> toAnsi(const std::wstring& text, bool lossy)
{
    if (text.empty())
        return core::Bytes();
    const int size = static_cast<int>(text.size());
    const bool utf8 = ansiIsUtf8();
    const DWORD flags = lossy ? 0 : utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* checkDefault = lossy || utf8 ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(valueCodePage, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    core::Bytes bytes(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(valueCodePage, flags, text.data(), size, bytes.data(), length, nullptr,
                            checkDefault) != length ||
        usedDefault)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<core::Bytes> narrow(const std::wstring& text)
{
    return toAnsi(text, false);
}

core::Bytes narrowLossy(const std::wstring& text)
{
    return toAnsi(text, true).value_or(core::Bytes("?"));
}

core::Bytes systemMessage(unsigned long code)
{
    // In English, as every other text the program shows; a system that carries no English
    // messages gives its own language's.
    const auto format = [code](DWORD language) {
        wchar_t* buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        std::wstring words(buffer ? buffer : L"", buffer ? length : 0);
        LocalFree(buffer);
        return words;
    };
    std::wstring words = format(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (words.empty())
        words = format(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L'.' || words.back() == L' '))
        words.pop_back();
    return narrowLossy(words);
}

} // namespace skyvane::os::win32
