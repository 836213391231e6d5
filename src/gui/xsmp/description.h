#pragma once

#include <X11/SM/SMlib.h>

namespace skyvane::gui::xsmp {

// libSM's SmcSetProperties, as the caller reaches it: linked, or looked up where libSM is
// loaded only when a session manager runs.
using SetProperties = void (*)(SmcConn, int, SmProp**);

// What every copy tells the session manager about itself. No copy asks to be restarted: a
// session that restores its programs would start the copy again at the next login, on top of
// the start-at-login entry, and the extra one would open a settings window.
void describe(SetProperties setProperties, SmcConn connection);

} // namespace skyvane::gui::xsmp
