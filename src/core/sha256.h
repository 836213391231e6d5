#pragma once

#include "core/bytes.h"

#include <array>
#include <cstdint>

namespace skyvane::core {

// SHA-256 (FIPS 180-4) of bytes. Each system names a registry by the digest of the program's
// folder, so both layers compute it the same way without a crypto library.
std::array<std::uint8_t, 32> sha256(const Bytes& bytes);

// The digest as lower-case hex digits.
Bytes sha256Hex(const Bytes& bytes);

} // namespace skyvane::core
