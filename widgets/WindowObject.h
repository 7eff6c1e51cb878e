// How a widget meets its window. A window of one of our own classes is created with its object as
// the creation parameter, and the object is stored at WM_NCCREATE in GWLP_USERDATA; messages
// that come before it (WM_GETMINMAXINFO first) go to DefWindowProcW. A system control (EDIT) is
// given its object by subclassing; the object keeps the class's own procedure and passes on to it
// with CallWindowProcW. Either way every message reaches the object's HandleMessage through
// WindowProc<T>, which is also where exceptions stop: the window system cannot unwind through its
// own frames, so an error ends the message and goes to the application's one message box.
#pragma once

#include <windows.h>

// Reports the exception being handled in the application's message box; never throws.
void HandleWindowException() noexcept; // in Application.cpp

template <typename T>
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *object = reinterpret_cast<T *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!object)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    try
    {
        return object->HandleMessage(hwnd, message, wParam, lParam);
    }
    catch (...)
    {
        HandleWindowException();
        return 0;
    }
}

// Gives a window of a system class its object; returns the class's own procedure, for the
// object's HandleMessage to pass messages on to. The class must leave GWLP_USERDATA to its user,
// as EDIT does. The window property T::kObjectProperty marks the window as a T's; the object
// removes it when its window is destroyed.
template <typename T> WNDPROC Subclass(HWND hwnd, T *object)
{
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    SetPropW(hwnd, T::kObjectProperty, object);
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc<T>)));
}

// The T whose window this is; null for any other window. Recognised by the property Subclass
// sets, not by the window procedure, which anything that subclasses the window after us (an
// accessibility or automation tool) replaces. Only windows of this thread are ours: another
// process's window may carry a property of the same name, with a value that means nothing here.
template <typename T> T *ObjectOf(HWND hwnd)
{
    if (GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return nullptr;
    return static_cast<T *>(GetPropW(hwnd, T::kObjectProperty));
}
