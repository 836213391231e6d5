#pragma once

#include "core/bytes.h"

#include <optional>
#include <string>

// The edge between the program's values (bytes in the ANSI code page, as the settings file
// holds them) and Windows' own text (UTF-16).
namespace skyvane::os::win32 {

std::wstring widen(const core::Bytes& bytes);
// Nothing when the ANSI code page cannot hold the text; a best-fit "O" for an "Ω" would name
// another file.
std::optional<core::Bytes> narrow(const std::wstring& text);
// For what the program only shows (a system's error message): unheld characters become '?'.
core::Bytes narrowLossy(const std::wstring& text);

// The system's words for an error code, in the ANSI code page, without the trailing period
// and line break.
core::Bytes systemMessage(unsigned long code);

} // namespace skyvane::os::win32
