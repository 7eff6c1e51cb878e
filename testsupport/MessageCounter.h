// Counts the text writes (WM_SETTEXT) and repaints (WM_PAINT) that reach one window of this
// process, by replacing its window procedure for the counter's lifetime: what identical ticks
// cost the controls, seen as the controls see it.
#pragma once

#include <windows.h>

class MessageCounter
{
  public:
    explicit MessageCounter(HWND hwnd)
        : hwnd_(hwnd), original_(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)))
    {
        SetPropW(hwnd_, kProp, this);
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Counting));
    }
    ~MessageCounter()
    {
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        RemovePropW(hwnd_, kProp);
    }
    MessageCounter(const MessageCounter &) = delete;
    MessageCounter &operator=(const MessageCounter &) = delete;

    int writes = 0;
    int paints = 0;

  private:
    static constexpr wchar_t kProp[] = L"PimbrelMessageCounter";
    static LRESULT CALLBACK Counting(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto *self = static_cast<MessageCounter *>(GetPropW(hwnd, kProp));
        self->writes += message == WM_SETTEXT;
        self->paints += message == WM_PAINT;
        return CallWindowProcW(self->original_, hwnd, message, wParam, lParam);
    }

    HWND hwnd_;
    WNDPROC original_;
};
