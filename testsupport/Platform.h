// Which system runs the tests, for the cases that hold Windows to its documented behaviour and
// must say so where another system is known to differ: Wine's ntdll exports wine_get_version,
// Windows' does not.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

// Wine's version ("8.0"), or nullptr on Windows.
inline const char *WineVersion()
{
    using GetVersion = const char *(CDECL *)();
    const auto get = reinterpret_cast<GetVersion>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    return get ? get() : nullptr;
}

// Wine's major version (8 for "8.0"), or 0 on Windows: where a Wine behaviour departs from Windows,
// the tests accept it only on the versions known to show it.
inline int WineMajor()
{
    const char *wine = WineVersion();
    return wine ? std::atoi(wine) : 0;
}

// "Wine 8.0" or "Windows", for what the tests print.
inline std::string SystemName()
{
    const char *wine = WineVersion();
    return wine ? std::string("Wine ") + wine : "Windows";
}
