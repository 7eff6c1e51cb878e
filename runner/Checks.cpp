// Finding the test programs beside the runner and the windows that would be in the tests' way.
#include "runner/Checks.h"

#include "scripting/FreshReady.h"
#include "host/ZelkCtrl2015.h"
#include "win32/Paths.h"
#include "win32/ProcessImage.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <algorithm>

namespace
{

using UniqueFind = UniqueHandle<HANDLE, FindClose, -1>;

// The program behind a window, as "C:\...\Pimbrel.exe, process 1234".
std::wstring ProgramOf(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    const std::wstring program = L"process " + std::to_wstring(id);
    const std::wstring path = ProcessImagePath(id);
    return path.empty() ? program : path + L", " + program;
}

struct Found
{
    std::vector<std::wstring> windows;
    bool failed = false;
};

// No exception may cross the enumeration: a failure stops it and is reported after.
BOOL CALLBACK Look(HWND window, LPARAM param) noexcept
{
    auto &found = *reinterpret_cast<Found *>(param);
    try
    {
        NameBuffer className;
        const std::wstring_view cls = ClassNameOf(window, className);
        // GetWindowTextW reads another program's caption as the system keeps it, and sends it
        // no message, so a hung program cannot hold the check up.
        wchar_t title[512]{};
        GetWindowTextW(window, title, static_cast<int>(std::size(title)));
        const std::wstring_view text(title);
        // Any program may have a window of the monitor's class and caption: the monitor is the
        // one that answers as only a monitor does.
        pimbrel::LastLook look;
        if (cls == pimbrel::kMonitorClass && text == pimbrel::kMonitorCaption &&
            pimbrel::AskLastLook(window, 1000, look) && pimbrel::AnswersAsMonitor(look))
            found.windows.push_back(L"a Pimbrel monitor window (\"Form2\") of " +
                                    ProgramOf(window));
        else if (IsCadMainWindow(window))
            found.windows.push_back(L"a CAD window (\"" + std::wstring(text) + L"\") of " +
                                    ProgramOf(window));
        return TRUE;
    }
    catch (...)
    {
        found.failed = true;
        return FALSE;
    }
}

} // namespace

std::vector<std::wstring> TestPrograms(const std::wstring &folder)
{
    std::vector<std::wstring> programs;
    WIN32_FIND_DATAW data{};
    const UniqueFind find(FindFirstFileW(FileCallPath(folder + L"*_test.exe").c_str(), &data));
    if (!find)
        return programs;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            programs.push_back(data.cFileName);
    } while (FindNextFileW(find.get(), &data));
    std::sort(programs.begin(), programs.end());
    return programs;
}

std::vector<std::wstring> WindowsInTheWay()
{
    Found found;
    // Only the top-level windows: both kinds are top-level. Under Wine 8.0, EnumChildWindows with
    // no parent enumerates nothing, so EnumWindows it is.
    EnumWindows(Look, reinterpret_cast<LPARAM>(&found));
    if (found.failed)
        found.windows.push_back(L"(the list of windows could not be read whole: out of memory)");
    return found.windows;
}
