// The real Pimbrel.exe run beside a test or the benchmark, as a user runs it: a separate process
// whose monitor window and lines are found once it shows. It is closed when the owner goes, on
// every path, failures included, so that no always-on-top window outlives its test.
#pragma once

#include "testsupport/Process.h"

#include <windows.h>

#include <string>

class MonitorProcess
{
  public:
    // Starts the program and waits until its window shows with its lines; throws
    // std::runtime_error, having ended the process, when it does not. On another desktop
    // ("WinSta0\\NAME") only from a thread of that desktop, the one whose windows it sees.
    explicit MonitorProcess(const std::wstring &exePath = PathBesideExe(L"Pimbrel.exe"),
                            const std::wstring &desktop = {});
    ~MonitorProcess();
    MonitorProcess(const MonitorProcess &) = delete;
    MonitorProcess &operator=(const MonitorProcess &) = delete;

    // Closes the window as a user would and waits for the process to end; returns its exit code.
    // Throws std::runtime_error when it does not end.
    DWORD Close();
    bool Running() const;

    HWND Form() const
    {
        return form_;
    }
    HWND StatusLine() const
    {
        return status_;
    }
    HWND CornerLine() const
    {
        return corner_;
    }
    HWND Preview() const
    {
        return preview_;
    }
    // The lines' texts, read by message as the monitor reads other programs' windows;
    // "(no answer)" when the monitor does not answer in time.
    std::wstring Status() const;
    std::wstring Corner() const;
    HANDLE Process() const
    {
        return started_.process.get();
    }
    DWORD ProcessId() const
    {
        return started_.processId;
    }

  private:
    StartedProcess started_;
    HWND form_ = nullptr, status_ = nullptr, corner_ = nullptr, preview_ = nullptr;
};
