// The release archive's Pimbrel.exe, unpacked by the package_unpack test
// (cmake/unpack-package.cmake), started beside the stand-in CAD application: on its own, outside
// the build tree, it must show READY. PIMBREL_PACKAGE_EXE names the unpacked executable; ctest sets
// it.
#include "host/ZelkCtrl2015.h"
#include "tests/StandInProcess.h"
#include "tests/Wait.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

std::string Narrow(const std::wstring &s)
{
    return std::string(s.begin(), s.end());
}

std::wstring PackageExe()
{
    wchar_t path[MAX_PATH]{};
    const DWORD n = GetEnvironmentVariableW(L"PIMBREL_PACKAGE_EXE", path, MAX_PATH);
    return n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

// The monitor program started for the test and closed on every path out of it: its window is
// asked to close, and the process is ended if it has not gone within the bound.
class StartedMonitor
{
  public:
    explicit StartedMonitor(const std::wstring &path)
    {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring commandLine = L"\"" + path + L"\"";
        if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &si, &pi))
            throw std::runtime_error("cannot start " + Narrow(path) + ", error " +
                                     std::to_string(GetLastError()));
        process_.reset(pi.hProcess);
        const UniqueKernelHandle thread(pi.hThread);
        processId_ = pi.dwProcessId;
    }
    ~StartedMonitor()
    {
        if (HWND form = Form())
            PostMessageW(form, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0)
        {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    StartedMonitor(const StartedMonitor &) = delete;
    StartedMonitor &operator=(const StartedMonitor &) = delete;

    // The monitor window of this process, or null while it has none.
    HWND Form() const
    {
        for (HWND form = nullptr; (form = FindWindowExW(nullptr, form, L"TForm2", L"Form2"));)
        {
            DWORD processId = 0;
            GetWindowThreadProcessId(form, &processId);
            if (processId == processId_)
                return form;
        }
        return nullptr;
    }

  private:
    UniqueKernelHandle process_;
    DWORD processId_ = 0;
};

TEST(Package, UnpackedMonitorShowsReadyBesideTheStandIn)
{
    const std::wstring exe = PackageExe();
    ASSERT_FALSE(exe.empty()) << "PIMBREL_PACKAGE_EXE is not set; run this test through ctest";
    ASSERT_NE(GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no " << Narrow(exe) << ", error " << GetLastError();

    StandInProcess standIn;
    StartedMonitor monitor(exe);
    // The edits in creation order: the status line comes first.
    HWND status = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            const HWND form = monitor.Form();
            status = form ? FindWindowExW(form, nullptr, L"Edit", nullptr) : nullptr;
            return status != nullptr && IsWindowVisible(form);
        },
        10000))
        << "the unpacked Pimbrel.exe showed no window";
    std::wstring text;
    EXPECT_TRUE(WaitFor(
        [&] {
            text = GetWindowString(status).value_or(L"(no answer)");
            return text == L"READY";
        },
        10000))
        << "status line \"" << Narrow(text) << "\"";
}

} // namespace
