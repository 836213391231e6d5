#pragma once

#include <string>
#include <vector>

namespace skyvane::core {

// A value as the settings file holds it: a path or an interval text, byte for byte. On Linux a
// file name is bytes; on Windows the file holds text in the ANSI code page. Only a front-end,
// at its edge, turns bytes into the text its toolkit shows, and back.
using Bytes = std::string;
using Entries = std::vector<Bytes>;

} // namespace skyvane::core
