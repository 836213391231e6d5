#include "core/form1.h"
#include "gui/win32/dialog_keys.h"
#include "gui/win32/form1_window.h"
#include "gui/win32/form2_window.h"
#include "gui/win32/form3_window.h"
#include "os/win32/win32_system.h"

#include <windows.h>

#ifndef SKYVANE_TICK_MS
#define SKYVANE_TICK_MS 60000 // Timer1: one tick a minute
#endif

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    HICON icon = LoadIconW(instance, L"SKYVANE");

    using namespace skyvane;
    gui::win32::Form2Window::registerClass();
    gui::win32::Form3Window::registerClass(icon);
    os::win32::Win32System system;
    gui::win32::Form1Window window(icon, SKYVANE_TICK_MS);
    core::Form1 form(window, system);
    window.attach(form);
    form.load();
    return gui::win32::runMessages();
}
