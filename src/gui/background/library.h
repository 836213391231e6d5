#pragma once

#include <dlfcn.h>

namespace skyvane::gui::background {

// A shared library loaded when it is first needed rather than at start: the background copy
// maps libxcb only in an X11 session and libSM only where a session manager runs, so that a
// session without them pays for neither.
class Library {
public:
    explicit Library(const char* name) : handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library()
    {
        if (handle_)
            ::dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }

    // The function of that name, as the declaration that f has; false when one is missing.
    template <typename Function> bool find(Function*& f, const char* name) const
    {
        f = handle_ ? reinterpret_cast<Function*>(::dlsym(handle_, name)) : nullptr;
        return f != nullptr;
    }

private:
    void* handle_;
};

} // namespace skyvane::gui::background
