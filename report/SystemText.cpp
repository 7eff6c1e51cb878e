// Windows' version as RtlGetVersion gives it (and Wine's), and a monitor's DPI from shcore.
#include "report/SystemText.h"

#include "report/Format.h"
#include "win32/UniqueHandle.h"

// Puts the Windows version and a monitor's DPI into words for the report. Both functions look
// their system calls up by name at run time, so the program still starts where a call does not
// exist, and a null pointer leads to other words instead of a failure.
std::wstring WindowsVersion()
{
    // GetVersionExW answers what the program's manifest claims; RtlGetVersion answers the truth.
    using RtlGetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    using WineGetVersion = const char *(CDECL *)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get = reinterpret_cast<RtlGetVersion>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW v{};
    // The size must be set before the call, which uses it to tell which structure it was given.
    v.dwOSVersionInfoSize = sizeof v;
    std::wstring text = L"unknown";
    if (get && get(&v) == 0)
        text = Format(L"%lu.%lu build %lu", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
    // Still empty from the zeroed structure where the call above was not made.
    if (v.szCSDVersion[0])
        text += L" " + std::wstring(v.szCSDVersion);
    const auto wine = reinterpret_cast<WineGetVersion>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")));
    if (wine)
    {
        const std::string w = wine();
        text += L", under Wine " + std::wstring(w.begin(), w.end());
    }
    return text;
}

std::wstring MonitorDpi(HMONITOR monitor)
{
    using GetDpiForMonitor = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    // Held until the function returns, as the pointer got from it is good only while the DLL stays
    // loaded.
    const UniqueHandle<HMODULE, FreeLibrary> shcore(
        LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    const auto get = shcore ? reinterpret_cast<GetDpiForMonitor>(reinterpret_cast<void *>(
                                  GetProcAddress(shcore.get(), "GetDpiForMonitor")))
                            : nullptr;
    UINT x = 0, y = 0;
    const bool known = get && SUCCEEDED(get(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y));
    // In whole numbers: 144 dpi gives 144 * 100 / 96 = 150 %.
    return known ? Format(L"%u dpi (%u %%)", x, x * 100 / USER_DEFAULT_SCREEN_DPI)
                 : L"dpi unknown (no GetDpiForMonitor)";
}
