#include "os/win32/text.h"

#include <windows.h>

namespace skyvane::os::win32 {

std::wstring widen(const core::Bytes& bytes)
{
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), length);
    return text;
}

namespace {

core::Bytes toAnsi(const std::wstring& text, BOOL* usedDefault)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int length =
        WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
    core::Bytes bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), size, bytes.data(), length, nullptr,
                        usedDefault);
    return bytes;
}

} // namespace

std::optional<core::Bytes> narrow(const std::wstring& text)
{
    BOOL usedDefault = FALSE;
    core::Bytes bytes = toAnsi(text, &usedDefault);
    if (usedDefault)
        return std::nullopt;
    return bytes;
}

core::Bytes narrowLossy(const std::wstring& text)
{
    return toAnsi(text, nullptr);
}

core::Bytes systemMessage(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring words(buffer ? buffer : L"", length);
    LocalFree(buffer);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L'.' || words.back() == L' '))
        words.pop_back();
    return narrowLossy(words);
}

} // namespace skyvane::os::win32
