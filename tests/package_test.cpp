// The release archive's Pimbrel.exe, unpacked by the package_unpack test
// (cmake/unpack-package.cmake), started beside the stand-in CAD application: on its own, outside
// the build tree, it must show READY. PIMBREL_PACKAGE_EXE names the unpacked executable; ctest sets
// it.
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

std::wstring PackageExe()
{
    wchar_t path[MAX_PATH]{};
    const DWORD n = GetEnvironmentVariableW(L"PIMBREL_PACKAGE_EXE", path, MAX_PATH);
    return n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

TEST(Package, UnpackedMonitorShowsReadyBesideTheStandIn)
{
    const std::wstring exe = PackageExe();
    ASSERT_FALSE(exe.empty()) << "PIMBREL_PACKAGE_EXE is not set; run this test through ctest";
    ASSERT_NE(GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no " << Narrow(exe) << ", error " << GetLastError();

    StandInProcess standIn;
    MonitorProcess monitor(exe);
    EXPECT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }))
        << "status line \"" << Narrow(monitor.Status()) << "\"";
}

} // namespace
