// A console program run beside a test as a user's script would run it: its standard output and
// error are caught in a pipe that the test reads while the program runs and after it has ended.
// The program is ended when the owner goes, on every path, failures included.
#pragma once

#include "testsupport/Process.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// A command line given whole, as StartCommandLine takes it.
struct CommandLine
{
    std::wstring text;
};

class ConsoleProcess
{
  public:
    // Throws std::runtime_error, with the system's error code, when it cannot be started. With a
    // folder, that is its current folder; flags are CreateProcessW's.
    ConsoleProcess(const std::wstring &exePath, const std::vector<std::wstring> &args,
                   const std::wstring &folder = {}, DWORD flags = 0);
    // A command line given whole (StartCommandLine).
    ConsoleProcess(const CommandLine &commandLine, const std::wstring &folder = {},
                   DWORD flags = 0);
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess &) = delete;
    ConsoleProcess &operator=(const ConsoleProcess &) = delete;

    // Its process's id.
    DWORD Id() const
    {
        return started_.processId;
    }
    // Lets a program started with CREATE_SUSPENDED run.
    void Resume() const;
    // All it has written so far; never waits.
    const std::string &Output();
    // Waits up to waitMs for it to end, reading its output meanwhile so that a full pipe cannot
    // hold it up; its exit code, or nullopt while it is still running.
    std::optional<DWORD> Exit(DWORD waitMs);

  private:
    // The write end of a new pipe, inheritable, whose read end is kept.
    UniqueKernelHandle MakePipe();

    UniqueKernelHandle readEnd_;
    StartedProcess started_;
    std::string output_;
};
