// A test program made for runner_test, copied beside RunTests.exe under names that say what it
// does: passes_test prints a line and ends with 0, fails_test ends with 3, hangs_test starts a
// child copy of itself that never ends and then never ends either, leaves_child_test starts such a
// child and ends with 0, prints_without_end_test prints numbered lines as fast as it can for ever.
// Each says first the error mode it inherited. The child holds a named event, named from
// PIMBREL_PROBE_TAG and the probe's name, for as long as it lives, so that the test can tell that
// it is gone. Copied as PimbrelReport.exe, it writes a display into the file named, or, where
// PIMBREL_PROBE_DISPLAY is "none", writes nothing and ends with 3. Built with
// PIMBREL_PROBE_NEEDS_DLL, it imports a function of RunnerProbeDll.dll, so that it cannot load
// where that DLL is not beside it. As RunnerProbe.exe --console PID TEXT, started without a console
// of its own, it joins the console of process PID, waits until TEXT is on its screen and then
// presses a key there, as the user at that console would: it ends with 0 once it has, 1 if TEXT
// never came, 2 if it cannot join or press, 3 if the process ended without the key.
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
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

// The screen of this process's console, its lines up to the cursor's.
std::wstring Screen()
{
    const UniqueFileHandle out(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!out || !GetConsoleScreenBufferInfo(out.get(), &info))
        return {};
    std::wstring text(static_cast<size_t>(info.dwSize.X) * (info.dwCursorPosition.Y + 1), L' ');
    DWORD n = 0;
    ReadConsoleOutputCharacterW(out.get(), text.data(), static_cast<DWORD>(text.size()), {0, 0},
                                &n);
    text.resize(n);
    return text;
}

int PressKeyWhenShown(DWORD id, const std::wstring &shown)
{
    const UniqueKernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    // A process starting: the machine's speed alone decides when it has its console, and then
    // writes the line.
    const ULONGLONG end = GetTickCount64() + 30000;
    while (process && !AttachConsole(id) && GetTickCount64() < end)
        Sleep(20);
    DWORD ids[1];
    if (!process || !GetConsoleProcessList(ids, 1))
    {
        std::printf("cannot join the console of process %lu: error %lu\n", id, GetLastError());
        return 2;
    }
    std::wstring screen;
    while ((screen = Screen()).find(shown) == std::wstring::npos)
    {
        if (GetTickCount64() >= end)
        {
            std::printf("not on the screen; it shows:\n%ls\n", screen.c_str());
            return 1;
        }
        Sleep(20);
    }
    // A program that only said it waits would end now, without the key.
    if (WaitForSingleObject(process.get(), 1000) != WAIT_TIMEOUT)
    {
        std::printf("it ended without the key\n");
        return 3;
    }
    const UniqueFileHandle in(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    INPUT_RECORD keys[2]{};
    for (INPUT_RECORD &key : keys)
    {
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.wRepeatCount = 1;
        key.Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
        key.Event.KeyEvent.uChar.UnicodeChar = L' ';
    }
    keys[0].Event.KeyEvent.bKeyDown = TRUE;
    DWORD written = 0;
    if (!in || !WriteConsoleInputW(in.get(), keys, 2, &written) || written != 2)
    {
        std::printf("cannot press a key there: error %lu\n", GetLastError());
        return 2;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring name = OwnName();
    if (argc == 4 && std::wstring(argv[1]) == L"--console")
        return PressKeyWhenShown(std::wcstoul(argv[2], nullptr, 10), argv[3]);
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
