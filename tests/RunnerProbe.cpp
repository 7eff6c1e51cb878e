// A test program made for runner_test, copied beside RunTests.exe under names that say what it
// does: passes_test prints a line and ends with 0, fails_test ends with 3, hangs_test starts a
// child copy of itself that never ends and then never ends either, leaves_child_test starts such a
// child and ends with 0, prints_without_end_test prints numbered lines as fast as it can for ever.
// Each says first the error mode it inherited. The child holds a named event, named from
// PIMBREL_PROBE_TAG and the probe's name, for as long as it lives, so that the test can tell that
// it is gone. Copied as PimbrelReport.exe, it writes a display into the file named, or, where
// PIMBREL_PROBE_DISPLAY is "none", writes nothing and ends with 3. Built with
// PIMBREL_PROBE_NEEDS_DLL, it imports a function of RunnerProbeDll.dll, so that it cannot load
// where that DLL is not beside it.
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <string>

#ifdef PIMBREL_PROBE_NEEDS_DLL
extern "C" __declspec(dllimport) int RunnerProbeDllAnswer();
#endif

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
    if (name == L"PimbrelReport")
    {
        wchar_t display[16]{};
        GetEnvironmentVariableW(L"PIMBREL_PROBE_DISPLAY", display, 16);
        if (std::wstring(display) == L"none" || argc != 2)
            return 3;
        const UniqueFileHandle file(
            CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        const char text[] = "the display as the probe saw it\r\n";
        DWORD written = 0;
        return file && WriteFile(file.get(), text, sizeof text - 1, &written, nullptr) ? 0 : 7;
    }
    std::printf("probe %ls started, error mode 0x%x\n", name.c_str(), GetErrorMode());
    std::fflush(stdout);
#ifdef PIMBREL_PROBE_NEEDS_DLL
    std::printf("the DLL answers %d\n", RunnerProbeDllAnswer());
#endif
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
    if (name == L"prints_without_end_test")
    {
        // Written in large blocks, as fast as the pipe takes them.
        static char block[1 << 16];
        std::setvbuf(stdout, block, _IOFBF, sizeof block);
        for (unsigned long long line = 1;; ++line)
            std::printf("line %llu of output without end\n", line);
    }
    std::printf("no such probe\n");
    return 6;
}
