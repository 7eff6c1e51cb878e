// A DLL named shcore.dll that no shipped program may load from its own folder: once loaded it
// leaves the file "shcore-was-loaded" beside itself. Windows 7 has no shcore.dll in its system
// folder, so a program that loads it by name alone takes one from its own folder instead.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH]{};
    const DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    std::wstring marker(path, n);
    marker = marker.substr(0, marker.find_last_of(L"\\/") + 1) + L"shcore-was-loaded";
    const HANDLE file =
        CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return TRUE;
}

// What the report program looks up in the real one, so that it would go on using this one.
extern "C" __declspec(dllexport) HRESULT WINAPI GetDpiForMonitor(HMONITOR, int, UINT *x, UINT *y)
{
    *x = *y = USER_DEFAULT_SCREEN_DPI;
    return S_OK;
}
