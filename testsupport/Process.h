// Starting the programs the tests and the benchmark run beside themselves, as the real CAD program
// and monitor would run: separate processes whose handles are owned here.
#pragma once

#include "win32/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

struct StartedProcess
{
    UniqueKernelHandle process;
    DWORD processId = 0;
    DWORD threadId = 0;
};

// Starts the program at exePath with the given arguments, each quoted; with an output handle
// (inheritable), its standard output and error go there; with a folder, that is its current
// folder, else it shares ours; flags are CreateProcessW's (CREATE_SUSPENDED, say); with a desktop
// ("WinSta0\\NAME"), it runs there, else on ours. Throws std::runtime_error, with the system's
// error code, when it cannot be started.
StartedProcess StartProcess(const std::wstring &exePath, const std::vector<std::wstring> &args = {},
                            HANDLE output = nullptr, const std::wstring &folder = {},
                            DWORD flags = 0, const std::wstring &desktop = {});

// Starts a command line as it is given, for a program that reads it in its own way, as cmd.exe
// reads its switches and what follows /c; otherwise as StartProcess.
StartedProcess StartCommandLine(std::wstring commandLine, HANDLE output = nullptr,
                                const std::wstring &folder = {}, DWORD flags = 0,
                                const std::wstring &desktop = {});

// Ends a started process on every path: asks its window to close (when one is given), waits up
// to waitMs for it to go, and terminates it if it has not, waiting for that too.
void EndProcess(HANDLE process, HWND window, DWORD waitMs);

// Full path of a file next to the running executable.
std::wstring PathBesideExe(std::wstring_view fileName);
