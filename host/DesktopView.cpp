// Whether this program's desktop is the one on the screen: the input desktop's name against the
// thread's own, and the session's connection state.
#include "host/DesktopView.h"

#include <cwchar>

namespace
{

using UniqueDesktop = UniqueHandle<HDESK, CloseDesktop>;

// A desktop's name; false when it cannot be read or is longer than any Windows gives.
bool NameOf(HDESK desktop, wchar_t (&name)[256])
{
    DWORD needed = 0;
    return GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof name, &needed) != FALSE;
}

} // namespace

DesktopWatch::DesktopWatch() noexcept
    : wtsapi_(LoadLibraryExW(L"wtsapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
{
    if (!wtsapi_)
        return;
    query_ = reinterpret_cast<decltype(query_)>(
        reinterpret_cast<void *>(GetProcAddress(wtsapi_.get(), "WTSQuerySessionInformationW")));
    free_ = reinterpret_cast<decltype(free_)>(
        reinterpret_cast<void *>(GetProcAddress(wtsapi_.get(), "WTSFreeMemory")));
}

DesktopView DesktopWatch::Check() const noexcept
{
    // Opened with no more access than reading its name needs. On a locked workstation or a secure
    // desktop this program may not open it at all.
    const UniqueDesktop input(OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS));
    if (!input)
        return DesktopView::NoInputDesktop;
    wchar_t inputName[256]{}, ownName[256]{};
    if (!NameOf(input.get(), inputName) ||
        !NameOf(GetThreadDesktop(GetCurrentThreadId()), ownName) ||
        std::wcscmp(inputName, ownName) != 0)
        return DesktopView::OtherDesktop;
    // In a disconnected session OpenInputDesktop gives the desktop that takes the input once the
    // session is connected again: only the session's own state tells.
    if (!query_ || !free_)
        return DesktopView::OnView;
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    if (!query_(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSConnectState, &buffer, &bytes))
        return DesktopView::OnView;
    const bool active = bytes >= sizeof(WTS_CONNECTSTATE_CLASS) &&
                        *reinterpret_cast<const WTS_CONNECTSTATE_CLASS *>(buffer) == WTSActive;
    free_(buffer);
    return active ? DesktopView::OnView : DesktopView::SessionNotShown;
}
