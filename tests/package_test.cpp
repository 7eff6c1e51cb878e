// The release archive, unpacked by the package_unpack test (cmake/unpack-package.cmake): its
// programs carry no symbol table and no debug sections, its report program loads no DLL of the
// system's from its own folder, and its Pimbrel.exe, started beside the stand-in CAD application
// on its own, outside the build tree, shows READY. PIMBREL_PACKAGE_DIR names the unpacked folder;
// ctest sets it.
#include "testsupport/ConsoleProcess.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::wstring PackageDir()
{
    wchar_t path[MAX_PATH]{};
    const DWORD n = GetEnvironmentVariableW(L"PIMBREL_PACKAGE_DIR", path, MAX_PATH);
    return n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

// What a PE image's headers say of what it carries beyond the code: the COFF symbol table and
// the sections that only a debugger reads.
struct Leftovers
{
    std::string error; // why the headers could not be read; empty when they were
    DWORD symbolTable = 0;
    DWORD symbols = 0;
    std::vector<std::string> debugSections;
};

template <typename T> bool ReadAt(const std::vector<char> &file, size_t offset, T &out)
{
    if (offset > file.size() || file.size() - offset < sizeof out)
        return false;
    std::memcpy(&out, file.data() + offset, sizeof out);
    return true;
}

Leftovers ReadLeftovers(const std::filesystem::path &exe)
{
    Leftovers found;
    std::ifstream in(exe, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
    IMAGE_DOS_HEADER dos;
    DWORD signature = 0;
    IMAGE_FILE_HEADER header;
    if (!ReadAt(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        !ReadAt(file, dos.e_lfanew, signature) || signature != IMAGE_NT_SIGNATURE ||
        !ReadAt(file, dos.e_lfanew + sizeof signature, header))
    {
        found.error =
            "no PE headers in " + exe.string() + " (" + std::to_string(file.size()) + " bytes)";
        return found;
    }
    found.symbolTable = header.PointerToSymbolTable;
    found.symbols = header.NumberOfSymbols;
    const size_t sections =
        dos.e_lfanew + sizeof signature + sizeof header + header.SizeOfOptionalHeader;
    for (WORD i = 0; i < header.NumberOfSections; ++i)
    {
        IMAGE_SECTION_HEADER section;
        if (!ReadAt(file, sections + i * sizeof section, section))
        {
            found.error = "section " + std::to_string(i) + " lies past the end of " + exe.string();
            return found;
        }
        std::string name(
            reinterpret_cast<const char *>(section.Name),
            strnlen(reinterpret_cast<const char *>(section.Name), IMAGE_SIZEOF_SHORT_NAME));
        // A name longer than eight bytes is written as "/" and its offset in the strings that
        // follow the COFF symbols: ld names .debug_info and its kin so. Without the symbols the
        // name stays "/offset", and counts as one of them.
        if (name.starts_with("/") && header.PointerToSymbolTable != 0)
        {
            const size_t at = header.PointerToSymbolTable +
                              size_t{header.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL +
                              std::strtoul(name.c_str() + 1, nullptr, 10);
            if (at < file.size())
                name.assign(file.data() + at, strnlen(file.data() + at, file.size() - at));
        }
        if (name.starts_with(".debug") || name.starts_with("/"))
            found.debugSections.push_back(name);
    }
    return found;
}

TEST(Package, ProgramsCarryNoSymbolTableAndNoDebugSections)
{
    const std::wstring dir = PackageDir();
    ASSERT_FALSE(dir.empty()) << "PIMBREL_PACKAGE_DIR is not set; run this test through ctest";
    for (const wchar_t *program :
         {L"Pimbrel.exe", L"PimbrelReport.exe", L"examples\\WaitForReady.exe"})
    {
        const std::filesystem::path exe = std::filesystem::path(dir) / program;
        SCOPED_TRACE(exe.string());
        const Leftovers found = ReadLeftovers(exe);
        ASSERT_EQ(found.error, "");
        EXPECT_EQ(found.symbolTable, 0u) << "the COFF symbol table's offset";
        EXPECT_EQ(found.symbols, 0u) << "symbols in the COFF symbol table";
        EXPECT_TRUE(found.debugSections.empty())
            << "debug sections: " << ::testing::PrintToString(found.debugSections);
    }
}

// The check above sees what it looks for: this test's own program is linked with both.
TEST(Package, UnstrippedProgramShowsItsSymbolTableAndDebugSections)
{
    wchar_t self[MAX_PATH]{};
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_TRUE(n > 0 && n < MAX_PATH) << "GetModuleFileNameW error " << GetLastError();
    const Leftovers found = ReadLeftovers(self);
    ASSERT_EQ(found.error, "");
    EXPECT_NE(found.symbolTable, 0u);
    EXPECT_NE(found.symbols, 0u);
    EXPECT_FALSE(found.debugSections.empty());
}

// A shcore.dll put beside the shipped report program, as in a Downloads folder, is not loaded: the
// report takes it from the system folder only. The same DLL loaded by its path leaves its mark, so
// the check sees what it looks for.
TEST(Package, ReportLoadsNoShcoreFromItsOwnFolder)
{
    const std::wstring dir = PackageDir();
    ASSERT_FALSE(dir.empty()) << "PIMBREL_PACKAGE_DIR is not set; run this test through ctest";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / L"pimbrel-fake-shcore";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(dir) / L"PimbrelReport.exe",
                               folder / L"PimbrelReport.exe");
    std::filesystem::copy_file(PathBesideExe(L"fake-shcore\\shcore.dll"), folder / L"shcore.dll");
    const std::filesystem::path marker = folder / L"shcore-was-loaded";

    ConsoleProcess report((folder / L"PimbrelReport.exe").wstring(),
                          {(folder / L"report.txt").wstring()});
    EXPECT_EQ(report.Exit(kMachineWaitMs), 0u) << report.Output();
    EXPECT_TRUE(std::filesystem::exists(folder / L"report.txt")) << report.Output();
    EXPECT_FALSE(std::filesystem::exists(marker))
        << "PimbrelReport.exe loaded the shcore.dll beside it";

    {
        const UniqueHandle<HMODULE, FreeLibrary> fake(
            LoadLibraryW((folder / L"shcore.dll").c_str()));
        ASSERT_TRUE(fake) << "LoadLibraryW error " << GetLastError();
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove_all(folder);
}

TEST(Package, UnpackedMonitorShowsReadyBesideTheStandIn)
{
    const std::wstring dir = PackageDir();
    ASSERT_FALSE(dir.empty()) << "PIMBREL_PACKAGE_DIR is not set; run this test through ctest";
    const std::wstring exe = dir + L"\\Pimbrel.exe";
    ASSERT_NE(GetFileAttributesW(exe.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no " << Narrow(exe) << ", error " << GetLastError();

    StandInProcess standIn;
    MonitorProcess monitor(exe);
    EXPECT_TRUE(WaitFor([&] { return monitor.Status() == L"READY"; }))
        << "status line \"" << Narrow(monitor.Status()) << "\"";
}

} // namespace
