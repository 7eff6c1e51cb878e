// The edit box, over the system's EDIT control, subclassed so that its messages pass through our
// window procedure, and marked so that the form can tell its edits from other windows
// (WindowObject.h).
#include "widgets/Edit.h"
#include "win32/LastError.h"

TEdit::TEdit(TForm &parent, TBounds bounds, const wchar_t *text) : fontColor_(parent.FontColor())
{
    hwnd_.reset(CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, bounds.left,
                                bounds.top, bounds.width, bounds.height, parent.Handle(), nullptr,
                                GetModuleHandleW(nullptr), nullptr));
    if (!hwnd_)
        ThrowLastError("Cannot create an edit box");
    editProc_ = Subclass(hwnd_.get(), this);
    SendMessageW(hwnd_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(parent.Font()), FALSE);
}

std::wstring TEdit::Text() const
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd_.get())) + 1, L'\0');
    text.resize(static_cast<size_t>(
        GetWindowTextW(hwnd_.get(), text.data(), static_cast<int>(text.size()))));
    return text;
}

void TEdit::SetText(const std::wstring &text)
{
    if (text != Text())
        SetWindowTextW(hwnd_.get(), text.c_str());
}

void TEdit::SetFontColor(TColor color)
{
    if (color == fontColor_)
        return;
    fontColor_ = color;
    InvalidateRect(hwnd_.get(), nullptr, TRUE);
}

LRESULT TEdit::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY) // a window's properties must be gone when it is
        RemovePropW(hwnd, kObjectProperty);
    return CallWindowProcW(editProc_, hwnd, message, wParam, lParam);
}

HBRUSH TEdit::PrepareColors(HDC dc) const
{
    SetTextColor(dc, ColorToRGB(fontColor_));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}
