// A test program made for runner_test, copied beside RunTests.exe under names that say what it
// does: passes_test prints a line and ends with 0, fails_test ends with 3, hangs_test starts a
// child copy of itself that never ends and then never ends either, leaves_child_test starts such a
// child and ends with 0. The child holds a named event, named from PIMBREL_PROBE_TAG and the
// probe's name, for as long as it lives, so that the test can tell that it is gone.
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{

std::wstring OwnName()
{
    wchar_t path[MAX_PATH]{};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n);
    name.erase(0, name.find_last_of(L"\\/") + 1);
    return name.substr(0, name.size() - 4);
}

std::wstring EventName(const std::wstring &probe)
{
    wchar_t tag[64]{};
    GetEnvironmentVariableW(L"PIMBREL_PROBE_TAG", tag, 64);
    return L"PimbrelRunnerProbe-" + std::wstring(tag) + L"-" + probe;
}

// Starts a copy of this program as a child that lives for ever, and waits until it runs; it
// inherits our output, as a process a test starts may, so the runner cannot wait for the pipe to
// close.
bool StartHangingChild(const std::wstring &probe)
{
    const UniqueKernelHandle running(CreateEventW(nullptr, TRUE, FALSE, EventName(probe).c_str()));
    wchar_t path[MAX_PATH]{};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\" --child";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!running || !CreateProcessW(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    nullptr, &si, &pi))
    {
        std::printf("cannot start the child: error %lu\n", GetLastError());
        return false;
    }
    const UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    // A process starting: a bound a slow, busy machine meets with room to spare.
    const HANDLE both[] = {running.get(), process.get()};
    if (WaitForMultipleObjects(2, both, FALSE, 30000) != WAIT_OBJECT_0)
    {
        std::printf("the child did not say it runs\n");
        return false;
    }
    std::printf("child process %lu running\n", pi.dwProcessId);
    return true;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring name = OwnName();
    if (argc == 2 && std::wstring(argv[1]) == L"--child")
    {
        // Holds the event as long as it lives, and says so.
        const UniqueKernelHandle running(
            OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(name).c_str()));
        if (!running)
            return 4;
        SetEvent(running.get());
        Sleep(INFINITE);
    }
    std::printf("probe %ls started\n", name.c_str());
    std::fflush(stdout);
    if (name == L"passes_test")
        return 0;
    if (name == L"fails_test")
        return 3;
    if (name == L"hangs_test" || name == L"leaves_child_test")
    {
        if (!StartHangingChild(name))
            return 5;
        if (name == L"leaves_child_test")
            return 0;
        std::printf("probe hangs_test hangs now\n");
        std::fflush(stdout);
        Sleep(INFINITE);
    }
    std::printf("no such probe\n");
    return 6;
}
