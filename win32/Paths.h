// Paths of any length and kind: a folder deeper than MAX_PATH, a network share, names with
// spaces, '&', '%' or letters of any language. File calls take a path over MAX_PATH only in the
// extended form (\\?\), which in turn takes no relative parts, so every path is made full first.
#pragma once

#include <windows.h>

#include <string>

// path made full against the current folder, as the user who typed it meant it.
inline std::wstring FullPath(const std::wstring &path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD n =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size())
        {
            full.resize(n);
            return full;
        }
        full.resize(n); // too small: n is the size needed, with its terminator
    }
}

// A full path as file calls take it whatever its length: the extended form where it is too long
// for the plain one (MAX_PATH, less the 12 units that CreateDirectoryW keeps for a short name).
inline std::wstring FileCallPath(const std::wstring &full)
{
    if (full.size() < MAX_PATH - 12 || full.rfind(L"\\\\?\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2); // a network share
    return L"\\\\?\\" + full;
}

// The full path of this program. GetModuleFileNameW cuts the name at the buffer's size, so the
// buffer grows until the name fits.
inline std::wstring ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size())
        {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The folder of this program, ending in a backslash.
inline std::wstring ProgramFolder()
{
    std::wstring path = ProgramPath();
    path.erase(path.find_last_of(L"\\/") + 1);
    return path;
}

// NAME-N.EXT beside NAME.EXT: a new file's name where NAME.EXT is taken.
inline std::wstring Numbered(const std::wstring &path, int n)
{
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    const size_t cut = dot != std::wstring::npos && dot > slash + 1 ? dot : path.size();
    return path.substr(0, cut) + L"-" + std::to_wstring(n) + path.substr(cut);
}

// The temporary folder, ending in a backslash, which every user may write to; empty where the
// system gives none that fits MAX_PATH.
inline std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH + 1]{};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    return std::wstring(temp, n <= MAX_PATH ? n : 0);
}
