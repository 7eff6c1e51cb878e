// Move-only owners for Win32 handles, DCs and GDI objects, so that every path out of a scope
// releases what it took. Copying is deleted by unique_ptr, so nothing is freed twice.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

template <auto Close> struct HandleCloser
{
    template <typename H> void operator()(H handle) const noexcept
    {
        Close(handle);
    }
};

template <typename H, auto Close>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<H>, HandleCloser<Close>>;

using UniqueDc = UniqueHandle<HDC, DeleteDC>; // CreateDCW, CreateCompatibleDC
using UniqueBitmap = UniqueHandle<HBITMAP, DeleteObject>;
using UniqueFont = UniqueHandle<HFONT, DeleteObject>;
using UniqueBrush = UniqueHandle<HBRUSH, DeleteObject>;
using UniqueWindow = UniqueHandle<HWND, DestroyWindow>;
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;

// Selects a GDI object into a DC and puts the previous one back on exit: a bitmap that is still
// selected into a DC cannot be deleted, and DeleteObject fails silently, leaking it.
class SelectGuard
{
  public:
    SelectGuard(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object))
    {
    }
    ~SelectGuard()
    {
        if (previous_)
            SelectObject(dc_, previous_);
    }
    SelectGuard(const SelectGuard &) = delete;
    SelectGuard &operator=(const SelectGuard &) = delete;

  private:
    HDC dc_;
    HGDIOBJ previous_;
};
