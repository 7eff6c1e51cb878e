// Move-only owners for Win32 handles, DCs and GDI objects, so that every path out of a scope
// releases what it took. Each kind says which value means "no handle": null for most, but
// INVALID_HANDLE_VALUE for some kernel handles (CreateFileW, CreateToolhelp32Snapshot), where
// null-based ownership would take a failure for a live handle and close it.
#pragma once

#include <windows.h>

#include <utility>

// Owns one handle of type H, closed with Close unless it holds Invalid (the value the kind's
// creator returns on failure, as an integer: a template argument cannot be a cast pointer).
// Copying is deleted, so nothing is freed twice.
template <typename H, auto Close, INT_PTR Invalid = 0> class UniqueHandle
{
  public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(H handle) noexcept : handle_(handle)
    {
    }
    UniqueHandle(UniqueHandle &&other) noexcept : handle_(other.release())
    {
    }
    UniqueHandle &operator=(UniqueHandle &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;
    ~UniqueHandle()
    {
        reset();
    }

    H get() const noexcept
    {
        return handle_;
    }
    explicit operator bool() const noexcept
    {
        return handle_ != InvalidValue();
    }
    // Gives the handle up without closing it.
    [[nodiscard]] H release() noexcept
    {
        return std::exchange(handle_, InvalidValue());
    }
    // Closes the handle held, if any, and takes this one.
    void reset(H handle = InvalidValue()) noexcept
    {
        const H old = std::exchange(handle_, handle);
        if (old != InvalidValue())
            Close(old);
    }

  private:
    static H InvalidValue() noexcept
    {
        return reinterpret_cast<H>(Invalid);
    }

    H handle_ = InvalidValue();
};

using UniqueDc = UniqueHandle<HDC, DeleteDC>; // CreateDCW, CreateCompatibleDC
// The screen's DC from GetDC(nullptr), which is released, not deleted.
inline void ReleaseScreenDc(HDC dc) noexcept
{
    ReleaseDC(nullptr, dc);
}
using UniqueScreenDc = UniqueHandle<HDC, ReleaseScreenDc>;
using UniqueBitmap = UniqueHandle<HBITMAP, DeleteObject>;
using UniqueFont = UniqueHandle<HFONT, DeleteObject>;
using UniqueBrush = UniqueHandle<HBRUSH, DeleteObject>;
using UniqueWindow = UniqueHandle<HWND, DestroyWindow>;
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;
// For creators that fail with INVALID_HANDLE_VALUE: CreateFileW, CreateToolhelp32Snapshot.
using UniqueFileHandle = UniqueHandle<HANDLE, CloseHandle, -1>;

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
