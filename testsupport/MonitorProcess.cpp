// The real Pimbrel.exe run beside a test or the benchmark.
#include "testsupport/MonitorProcess.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/Wait.h"
#include "testsupport/WindowLists.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace
{

// The monitor window of that process: another monitor may be running beside it.
HWND FormOf(DWORD processId, const std::wstring &desktop)
{
    for (const HWND form : TopLevelWindows(desktop))
    {
        DWORD owner = 0;
        GetWindowThreadProcessId(form, &owner);
        NameBuffer name, caption{};
        GetWindowTextW(form, caption, static_cast<int>(std::size(caption)));
        if (owner == processId && ClassNameOf(form, name) == pimbrel::kMonitorClass &&
            std::wstring_view(caption) == pimbrel::kMonitorCaption)
            return form;
    }
    return nullptr;
}

} // namespace

MonitorProcess::MonitorProcess(const std::wstring &exePath, const std::wstring &desktop)
    : started_(StartProcess(exePath, {}, nullptr, {}, 0, desktop))
{
    // The edits in creation order: the status line, then the corner-text line.
    const bool shown = WaitFor([&] {
        form_ = FormOf(started_.processId, desktop);
        status_ = FindWindowExW(form_, nullptr, L"Edit", nullptr);
        corner_ = FindWindowExW(form_, status_, L"Edit", nullptr);
        preview_ = FindWindowExW(form_, nullptr, L"TImage", nullptr);
        return form_ && status_ && corner_ && preview_ && ShownByStyle(form_);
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
