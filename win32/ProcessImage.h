// The program a process runs, as the windows of other programs are named in what we write.
#pragma once

#include "win32/UniqueHandle.h"

#include <windows.h>

#include <string>

// The full path of process id's program, empty when it cannot be had (the process has ended, or
// Windows keeps it from us). QueryFullProcessImageNameW says only that a buffer is too small, not
// what it needs, so the buffer holds the longest path Windows has (32,767 units) at once.
inline std::wstring ProcessImagePath(DWORD id)
{
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process)
        return {};
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size))
        return {};
    path.resize(size);
    return path;
}
