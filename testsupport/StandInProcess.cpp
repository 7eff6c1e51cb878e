// Starts, drives and ends the stand-in process for the tests and the benchmark.
#include "testsupport/StandInProcess.h"
#include "standin/StandInCommands.h"
#include "testsupport/Process.h"
#include "testsupport/Wait.h"
#include "testsupport/WindowLists.h"

#include <stdexcept>
#include <string>

namespace
{

struct FindData
{
    const wchar_t *className;
    const wchar_t *text;
    HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM lParam)
{
    auto *find = reinterpret_cast<FindData *>(lParam);
    wchar_t buffer[256]{};
    if (find->className)
        GetClassNameW(hwnd, buffer, 256);
    else
        GetWindowTextW(hwnd, buffer, 256);
    if (std::wstring_view(buffer) != (find->className ? find->className : find->text))
        return TRUE;
    find->found = hwnd;
    return FALSE;
}

} // namespace

StandInProcess::StandInProcess(std::initializer_list<std::wstring_view> commands,
                               const std::wstring &desktop)
    : commands_(commands.begin(), commands.end()), desktop_(desktop)
{
    Start();
}

StandInProcess::~StandInProcess()
{
    if (process_)
        EndProcess(process_.get(), main_, kMachineWaitMs);
}

void StandInProcess::Start()
{
    StartedProcess started =
        StartProcess(PathBesideExe(L"StandIn.exe"), commands_, nullptr, {}, 0, desktop_);
    HWND found = nullptr;
    const bool shown = WaitFor([&] {
        for (const HWND hwnd : TopLevelWindows(desktop_))
        {
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == started.processId && ShownByStyle(hwnd) && !GetWindow(hwnd, GW_OWNER))
                found = hwnd;
        }
        return found != nullptr;
    });
    if (!shown)
    {
        EndProcess(started.process.get(), nullptr, 0);
        throw std::runtime_error("StandIn.exe showed no window within " +
                                 std::to_string(kMachineWaitMs) + " ms");
    }
    process_ = std::move(started.process);
    main_ = found;
    // The stand-in paints before it first waits for input.
    WaitForInputIdle(process_.get(), kMachineWaitMs);
    // Made before its window, so it is there now.
    awake_.reset(OpenEventW(SYNCHRONIZE, FALSE, StandInAwakeEvent(started.processId).c_str()));
    if (!awake_)
        throw std::runtime_error("cannot open the stand-in's event: error " +
                                 std::to_string(GetLastError()));
}

void StandInProcess::Send(std::wstring_view command) const
{
    COPYDATASTRUCT data{kStandInCommand, static_cast<DWORD>(command.size() * sizeof(wchar_t)),
                        const_cast<wchar_t *>(command.data())};
    DWORD_PTR applied = 0;
    const bool answered =
        SendMessageTimeoutW(main_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                            kMachineWaitMs, &applied);
    if (!answered || !applied)
        throw std::runtime_error("the stand-in did not apply " +
                                 std::string(command.begin(), command.end()) + " within " +
                                 std::to_string(kMachineWaitMs) + " ms");
}

size_t StandInProcess::Pending() const
{
    DWORD_PTR pending = 0;
    if (!SendMessageTimeoutW(main_, kStandInPendingMessage, 0, 0, SMTO_NORMAL, kMachineWaitMs,
                             &pending))
        throw std::runtime_error("the stand-in did not say what it has yet to show within " +
                                 std::to_string(kMachineWaitMs) + " ms");
    return static_cast<size_t>(pending);
}

void StandInProcess::Hang(DWORD ms, bool ghost) const
{
    Send((ghost ? L"ghost=" : L"hang=") + std::to_wstring(ms));
    const bool hung = WaitFor([&] {
        DWORD_PTR result = 0;
        return !SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 20, &result);
    });
    if (!hung)
        throw std::runtime_error("the stand-in did not stop answering within " +
                                 std::to_string(kMachineWaitMs) + " ms");
}

bool StandInProcess::HangOver() const
{
    return WaitForSingleObject(awake_.get(), 0) == WAIT_OBJECT_0;
}

void StandInProcess::Quit()
{
    PostMessageW(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.get(), kMachineWaitMs) != WAIT_OBJECT_0)
        throw std::runtime_error("the stand-in did not exit within " +
                                 std::to_string(kMachineWaitMs) + " ms");
    process_.reset();
    awake_.reset();
    main_ = nullptr;
}

void StandInProcess::Restart()
{
    Start();
}

HWND StandInProcess::Command() const
{
    FindData find{nullptr, L"CFxCommandWindowWindow", nullptr};
    EnumChildWindows(main_, FindChild, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

HWND StandInProcess::Input() const
{
    FindData find{L"StandInInput", nullptr, nullptr};
    EnumChildWindows(main_, FindChild, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

RECT StandInProcess::InputRect() const
{
    RECT r{};
    GetWindowRect(Input(), &r);
    return r;
}
