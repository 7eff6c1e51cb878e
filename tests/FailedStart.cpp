// Linked with the whole monitor program into FailedStart.exe: before the program starts, a window
// class of the monitor window's name is registered whose windows refuse to be created
// (WM_NCCREATE answers FALSE). The program's own registration then finds the name taken and its
// CreateWindowExW fails, as it can on a real system, which shows how a failed start is reported.
#include <windows.h>

namespace
{

LRESULT CALLBACK RefuseCreation(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_NCCREATE ? FALSE : DefWindowProcW(hwnd, message, wParam, lParam);
}

const ATOM kTakenClass = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RefuseCreation;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TForm2";
    return RegisterClassExW(&wc);
}();

} // namespace
