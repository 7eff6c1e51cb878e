// The form: registers its window class, creates its window from the layout and dispatches the
// messages its controls rely on.
#include "widgets/Form.h"
#include "widgets/Application.h"
#include "widgets/Edit.h"
#include "win32/LastError.h"

TForm::TForm(const TFormLayout &layout) : color_(layout.color), fontColor_(layout.fontColor)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc<TForm>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.lpszClassName = layout.className;
    RegisterClassExW(&wc); // a second form of the class finds it registered

    if (!(layout.color & clSystemColor))
        brush_.reset(CreateSolidBrush(layout.color));
    font_.reset(CreateFontW(layout.fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, layout.fontName));

    const DWORD exStyle = layout.stayOnTop ? WS_EX_TOPMOST : 0;
    RECT frame{0, 0, layout.clientWidth, layout.clientHeight};
    AdjustWindowRectEx(&frame, layout.style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int x = layout.left;
    int y = layout.top;
    if (layout.screenCenter)
    {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    hwnd_.reset(CreateWindowExW(exStyle, layout.className, layout.caption, layout.style, x, y,
                                width, height, nullptr, nullptr, instance, this));
    if (!hwnd_)
        ThrowLastError("Cannot create the window");
}

TForm::~TForm() = default;

HBRUSH TForm::BackgroundBrush() const
{
    return brush_ ? brush_.get() : GetSysColorBrush(static_cast<int>(color_ & 0xFF));
}

// hwnd_ is not set yet while the window is being created, so the handle comes as an argument.
LRESULT TForm::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, BackgroundBrush());
        return 1;
    }
    case WM_CTLCOLOREDIT:
        if (const TEdit *edit = ObjectOf<TEdit>(reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(edit->PrepareColors(reinterpret_cast<HDC>(wParam)));
        break;
    case WM_SETFOCUS:
        // Focus goes to the first control in tab order, as it does in a dialog.
        if (const HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE))
            SetFocus(first);
        return 0;
    case WM_CLOSE:
        // The window stays until its owner frees it; closing the main form ends the program.
        ShowWindow(hwnd, SW_HIDE);
        if (Application.MainForm() == this)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
