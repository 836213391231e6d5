// Splits the X screen into monitors side by side, as two displays on one graphics card show it:
//   set_monitors WIDTHxHEIGHT+X+Y ...
// The first monitor takes over the screen's one output (Xvfb has one, "screen"); the others
// have none, as `xrandr --setmonitor NAME GEOMETRY none` makes them. Needs RandR 1.5, which
// the toolkit reads its screens from. Written against the raw protocol: Debian's xrandr and
// libXrandr headers are not among what the tests need otherwise.
#include <cstdio>
#include <string>
#include <vector>

// Xlibint.h defines min and max as macros, which break the standard headers after it.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
// clang-format on
#undef min
#undef max

namespace {

enum : CARD8 {
    QueryVersion = 0,
    GetScreenResourcesCurrent = 25,
    SetMonitor = 43,
};

struct VersionRequest {
    CARD8 reqType;
    CARD8 randrReqType;
    CARD16 length;
    CARD32 majorVersion;
    CARD32 minorVersion;
};

struct ResourcesRequest {
    CARD8 reqType;
    CARD8 randrReqType;
    CARD16 length;
    CARD32 window;
};

struct ResourcesReply {
    BYTE type;
    CARD8 pad1;
    CARD16 sequenceNumber;
    CARD32 length;
    CARD32 timestamp;
    CARD32 configTimestamp;
    CARD16 nCrtcs;
    CARD16 nOutputs;
    CARD16 nModes;
    CARD16 nbytesNames;
    CARD32 pad2;
    CARD32 pad3;
};

struct MonitorRequest {
    CARD8 reqType;
    CARD8 randrReqType;
    CARD16 length;
    CARD32 window;
    CARD32 name;
    BOOL primary;
    BOOL automatic;
    CARD16 noutput;
    INT16 x;
    INT16 y;
    CARD16 width;
    CARD16 height;
    CARD32 widthInMillimeters;
    CARD32 heightInMillimeters;
};

bool failed = false;
int onError(Display*, XErrorEvent* error)
{
    std::fprintf(stderr, "set_monitors: X error %d (request %d.%d)\n", error->error_code,
                 error->request_code, error->minor_code);
    failed = true;
    return 0;
}

// The screen's first output, or 0.
CARD32 firstOutput(Display* display, int opcode, Window root)
{
    LockDisplay(display);
    auto* request =
        static_cast<ResourcesRequest*>(_XGetRequest(display, 0, sizeof(ResourcesRequest)));
    request->reqType = static_cast<CARD8>(opcode);
    request->randrReqType = GetScreenResourcesCurrent;
    request->window = static_cast<CARD32>(root);
    ResourcesReply reply{};
    CARD32 output = 0;
    if (_XReply(display, reinterpret_cast<xReply*>(&reply), 0, xFalse)) {
        std::vector<CARD32> rest(reply.length);
        _XRead(display, reinterpret_cast<char*>(rest.data()),
               static_cast<long>(rest.size() * sizeof(CARD32)));
        if (reply.nOutputs > 0 && rest.size() > reply.nCrtcs)
            output = rest[reply.nCrtcs];
    }
    UnlockDisplay(display);
    return output;
}

} // namespace

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "set_monitors: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(onError);
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "RANDR", &opcode, &event, &error)) {
        std::fprintf(stderr, "set_monitors: the X server has no RandR\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);

    LockDisplay(display);
    auto* version = static_cast<VersionRequest*>(_XGetRequest(display, 0, sizeof(VersionRequest)));
    version->reqType = static_cast<CARD8>(opcode);
    version->randrReqType = QueryVersion;
    version->majorVersion = 1;
    version->minorVersion = 5;
    xGenericReply versionReply{};
    _XReply(display, reinterpret_cast<xReply*>(&versionReply), 0, xTrue);
    UnlockDisplay(display);

    const CARD32 output = firstOutput(display, opcode, root);
    for (int i = 1; i < argc; ++i) {
        unsigned width = 0, height = 0;
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%ux%u+%d+%d", &width, &height, &x, &y) != 4) {
            std::fprintf(stderr, "set_monitors: '%s' is not WIDTHxHEIGHT+X+Y\n", argv[i]);
            return 2;
        }
        const std::string name = "MONITOR-" + std::to_string(i);
        const bool withOutput = i == 1 && output != 0;
        const Atom atom = XInternAtom(display, name.c_str(), False);
        LockDisplay(display);
        auto* request = static_cast<MonitorRequest*>(
            _XGetRequest(display, 0, sizeof(MonitorRequest) + (withOutput ? 4 : 0)));
        request->reqType = static_cast<CARD8>(opcode);
        request->randrReqType = SetMonitor;
        request->window = static_cast<CARD32>(root);
        request->name = static_cast<CARD32>(atom);
        request->primary = i == 1;
        request->automatic = False;
        request->noutput = withOutput ? 1 : 0;
        request->x = static_cast<INT16>(x);
        request->y = static_cast<INT16>(y);
        request->width = static_cast<CARD16>(width);
        request->height = static_cast<CARD16>(height);
        // 96 dots an inch.
        request->widthInMillimeters = width * 254 / 960;
        request->heightInMillimeters = height * 254 / 960;
        if (withOutput)
            *reinterpret_cast<CARD32*>(request + 1) = output;
        UnlockDisplay(display);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return failed ? 1 : 0;
}
