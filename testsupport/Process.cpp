// Starting the programs the tests and the benchmark run beside themselves.
#include "testsupport/Process.h"
#include "testsupport/Narrow.h"

#include <stdexcept>
#include <utility>

std::wstring PathBesideExe(std::wstring_view fileName)
{
    wchar_t path[MAX_PATH]{};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    dir.resize(dir.find_last_of(L"\\/") + 1);
    return dir + std::wstring(fileName);
}

void EndProcess(HANDLE process, HWND window, DWORD waitMs)
{
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, waitMs) == WAIT_OBJECT_0)
        return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
}

StartedProcess StartProcess(const std::wstring &exePath, const std::vector<std::wstring> &args,
                            HANDLE output, const std::wstring &folder, DWORD flags,
                            const std::wstring &desktop)
{
    std::wstring commandLine = L"\"" + exePath + L"\"";
    for (const std::wstring &arg : args)
        commandLine += L" \"" + arg + L"\"";
    return StartCommandLine(std::move(commandLine), output, folder, flags, desktop);
}

StartedProcess StartCommandLine(std::wstring commandLine, HANDLE output, const std::wstring &folder,
                                DWORD flags, const std::wstring &desktop)
{
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring desktopName = desktop; // lpDesktop is not const
    si.lpDesktop = desktop.empty() ? nullptr : desktopName.data();
    if (output)
    {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = output;
    }
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write to the command line, so it gets a copy of its own. Inheriting
    // passes on every inheritable handle of ours: the output handle is the only one we make.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output != nullptr, flags,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        throw std::runtime_error("cannot start " + Narrow(commandLine) + ": error " +
                                 std::to_string(GetLastError()));
    const UniqueKernelHandle thread(pi.hThread);
    return {UniqueKernelHandle(pi.hProcess), pi.dwProcessId, pi.dwThreadId};
}
