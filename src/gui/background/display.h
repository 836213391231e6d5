#pragma once

#include "core/bytes.h"
#include "core/result.h"

#include <memory>

namespace skyvane::gui::background {

// The copy's own connection to the display server of the graphical session: the Wayland
// compositor where the session names one, else the X server. The background copy ends with
// the session, and this is how it notices: the server closes the connection as it ends. The
// copy asks nothing of the server and is sent nothing, so the connection costs no wake-up.
class Display {
public:
    virtual ~Display() = default;

    // Connects to the server the environment names; what to tell the user when it cannot.
    static core::Result<std::unique_ptr<Display>, core::Bytes> connect();

    virtual int fd() const = 0;
    // Takes whatever the server sent; false once it has closed the connection.
    virtual bool stillOpen() = 0;
    // X11 sessions are the ones with a session manager spoken to over XSMP.
    virtual bool isX11() const = 0;
};

} // namespace skyvane::gui::background
