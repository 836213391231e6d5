#pragma once

#include <cstddef>
#include <pthread.h>

namespace skyvane::gui::background {

// Starts run(argument) on a detached thread of its own, for a connection to something outside
// that may keep it waiting while the clock goes on. Such a thread needs little of a stack: a
// name lookup is the deepest of its calls, and the default 8 MiB would be address space the
// waiting copy holds all day. 0, or pthread_create's error (argument is then still the
// caller's).
inline int startDetached(void* (*run)(void*), void* argument)
{
    constexpr std::size_t stack = 256 * 1024;
    pthread_attr_t attributes;
    pthread_t thread;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, stack);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const int error = ::pthread_create(&thread, &attributes, run, argument);
    ::pthread_attr_destroy(&attributes);
    return error;
}

} // namespace skyvane::gui::background
