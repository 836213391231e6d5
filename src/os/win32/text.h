#pragma once

#include "core/bytes.h"

#include <optional>
#include <string>

// The edge between the program's values (bytes as the settings file holds them: in the ANSI
// code page, or in UTF-8 where the file is UTF-8) and Windows' own text (UTF-16).
namespace skyvane::os::win32 {

// The code page of the values from now on: UTF-8, or the ANSI code page (the start's). Every
// value of a copy comes from its one settings file, so the whole program follows the last read.
void valuesInUtf8(bool utf8);

std::wstring widen(const core::Bytes& bytes);
// Nothing when the values' code page cannot hold the text; a best-fit "O" for an "Ω" would name
// another file.
std::optional<core::Bytes> narrow(const std::wstring& text);
// For what the program only shows (a system's error message): unheld characters become '?'.
core::Bytes narrowLossy(const std::wstring& text);

// The system's words for an error code, in the values' code page, without the trailing period
// and line break.
core::Bytes systemMessage(unsigned long code);

} // namespace skyvane::os::win32
