// The real Pimbrel.exe run beside a test or the benchmark.
#include "testsupport/MonitorProcess.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/Wait.h"

#include <stdexcept>
#include <string>

namespace
{

// The monitor window of that process: another monitor may be running beside it.
HWND FormOf(DWORD processId)
{
    for (HWND form = nullptr; (form = FindWindowExW(nullptr, form, L"TForm2", L"Form2"));)
    {
        DWORD owner = 0;
        GetWindowThreadProcessId(form, &owner);
        if (owner == processId)
            return form;
    }
    return nullptr;
}

} // namespace

MonitorProcess::MonitorProcess(const std::wstring &exePath) : started_(StartProcess(exePath))
{
    // The edits in creation order: the status line, then the corner-text line.
    const bool shown = WaitFor([&] {
        form_ = FormOf(started_.processId);
        status_ = FindWindowExW(form_, nullptr, L"Edit", nullptr);
        corner_ = FindWindowExW(form_, status_, L"Edit", nullptr);
        preview_ = FindWindowExW(form_, nullptr, L"TImage", nullptr);
        return form_ && status_ && corner_ && preview_ && IsWindowVisible(form_);
    });
    if (!shown)
    {
        EndProcess(started_.process.get(), nullptr, 0);
        throw std::runtime_error("Pimbrel.exe showed no window within " +
                                 std::to_string(kMachineWaitMs) + " ms");
    }
}

MonitorProcess::~MonitorProcess()
{
    if (Running())
        EndProcess(started_.process.get(), form_, kMachineWaitMs);
}

DWORD MonitorProcess::Close()
{
    PostMessageW(form_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(started_.process.get(), kMachineWaitMs) != WAIT_OBJECT_0)
        throw std::runtime_error("Pimbrel.exe did not end within " +
                                 std::to_string(kMachineWaitMs) + " ms of its window closing");
    DWORD code = 0;
    GetExitCodeProcess(started_.process.get(), &code);
    return code;
}

bool MonitorProcess::Running() const
{
    return WaitForSingleObject(started_.process.get(), 0) == WAIT_TIMEOUT;
}

std::wstring MonitorProcess::Status() const
{
    return GetWindowString(status_).value_or(L"(no answer)");
}

std::wstring MonitorProcess::Corner() const
{
    return GetWindowString(corner_).value_or(L"(no answer)");
}
