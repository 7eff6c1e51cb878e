// The windows an enumeration walks, listed.
#include "testsupport/WindowLists.h"
#include "win32/UniqueHandle.h"

namespace
{

BOOL CALLBACK Collect(HWND h, LPARAM list)
{
    reinterpret_cast<std::vector<HWND> *>(list)->push_back(h);
    return TRUE;
}

} // namespace

std::vector<HWND> TopLevelWindows(const std::wstring &desktop)
{
    std::vector<HWND> windows;
    if (desktop.empty())
    {
        EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
        return windows;
    }
    const std::wstring name = desktop.substr(desktop.find_last_of(L'\\') + 1);
    const UniqueHandle<HDESK, CloseDesktop> opened(
        OpenDesktopW(name.c_str(), 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE));
    if (opened)
        EnumDesktopWindows(opened.get(), Collect, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> windows;
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&windows));
    return windows;
}
