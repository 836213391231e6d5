/*
 * Opens a fixed popup laid out from the core's form2 description; registerClass must have run
 * first, since the constructor names its class.
 */
#include "gui/win32/form2_window.h"

namespace skyvane::gui::win32 {

namespace {

constexpr wchar_t className[] = L"SkyvaneForm2";

} // namespace

void Form2Window::registerClass()
{
    registerDialogWindowClass(className, nullptr);
}

Form2Window::Form2Window(HWND owner) : DialogWindow(core::forms::form2(), owner)
{
    open(className, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
         WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
}

} // namespace skyvane::gui::win32
