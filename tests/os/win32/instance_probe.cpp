#include "os/win32/instance.h"

#include <string>

// Takes the instance mutex of the folder it is given, as a copy of the program started from
// there would, and exits with 1 when another copy held it, 0 when it was free.
int wmain(int argc, wchar_t* argv[])
{
    if (argc != 2)
        return 2;
    return skyvane::os::win32::takeInstanceMutex(skyvane::os::win32::instanceMutexName(argv[1]))
               ? 1
               : 0;
}
