#pragma once

#include "core/bytes.h"

#include <optional>

namespace skyvane::gui::background {

// The connection set-up of the X11 protocol, spoken by the program itself to a server on this
// machine (a display named ":0", ":0.1" or "unix:0"): its socket, then the set-up request with
// the MIT-MAGIC-COOKIE-1 that the user's authority file ($XAUTHORITY, else ~/.Xauthority)
// holds for it, or none where it holds none. The copy asks nothing more of the server, so
// that is all of Xlib or libxcb it would use. Any other display name, and a server that does
// not accept the set-up, are left to libxcb, which knows every other way in.
struct LocalX11 {
    std::optional<int> fd; // the connected socket
    core::Bytes refusal;   // the server's own words, where it refused the set-up
};
LocalX11 connectToLocalX11(const core::Bytes& display);

} // namespace skyvane::gui::background
