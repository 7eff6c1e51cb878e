// Checks the resources compiled into Pimbrel.exe: the manifest (common controls v6, asInvoker,
// no DPI declaration), the version record (read through the version API, version.dll from the
// system folder), and the MAINICON group; and the version records of the tools beside it
// (PimbrelReport.exe, WaitForReady.exe, RunTests.exe). The executables are expected next to the
// test binary and are read as data, so nothing in them runs.

#include "testsupport/Narrow.h"
#include "testsupport/Process.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

std::uint16_t ReadU16(const Bytes &data, size_t offset)
{
    return static_cast<std::uint16_t>(data.at(offset) | data.at(offset + 1) << 8);
}

std::uint32_t ReadU32(const Bytes &data, size_t offset)
{
    return ReadU16(data, offset) | static_cast<std::uint32_t>(ReadU16(data, offset + 2)) << 16;
}

class ResourcesTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        module_ = LoadLibraryExW(PathBesideExe(L"Pimbrel.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }

    static void TearDownTestSuite()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
        module_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(module_, nullptr) << "cannot load Pimbrel.exe, error " << GetLastError();
    }

    // Copies a resource out of the mapped image; empty when it is missing. Type and name are
    // untyped because RT_* and similar ids expand to narrow or wide pointers depending on UNICODE.
    static Bytes Resource(const void *type, const void *name)
    {
        HRSRC info = FindResourceW(module_, static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(type));
        if (info == nullptr)
            return {};
        HGLOBAL handle = LoadResource(module_, info);
        const auto *begin = static_cast<const std::uint8_t *>(LockResource(handle));
        if (begin == nullptr)
            return {};
        return Bytes(begin, begin + SizeofResource(module_, info));
    }

    static HMODULE module_;
};

HMODULE ResourcesTest::module_ = nullptr;

// Returns the first start tag named `element` (up to its closing '>') that contains `marker`.
std::string FindElement(const std::string &xml, const std::string &element,
                        const std::string &marker = "")
{
    for (size_t at = xml.find("<" + element); at != std::string::npos;
         at = xml.find("<" + element, at + 1))
    {
        std::string tag = xml.substr(at, xml.find('>', at) - at);
        if (tag.find(marker) != std::string::npos)
            return tag;
    }
    return {};
}

std::string Attribute(const std::string &tag, const std::string &name)
{
    std::smatch match;
    if (std::regex_search(tag, match, std::regex("\\s" + name + "\\s*=\\s*[\"']([^\"']*)[\"']")))
        return match[1];
    return "<absent>";
}

TEST_F(ResourcesTest, ManifestSelectsCommonControls6AsInvokerWithoutDpiAwareness)
{
    Bytes raw = Resource(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
    ASSERT_FALSE(raw.empty()) << "no RT_MANIFEST resource 1";
    std::string xml(raw.begin(), raw.end());

    std::string controls =
        FindElement(xml, "assemblyIdentity", "Microsoft.Windows.Common-Controls");
    std::string level = FindElement(xml, "requestedExecutionLevel");
    ASSERT_FALSE(controls.empty()) << xml;
    ASSERT_FALSE(level.empty()) << xml;
    EXPECT_NE(xml.find("<dependentAssembly"), std::string::npos);

    const struct
    {
        const std::string &tag;
        const char *name;
        const char *value;
    } expected[] = {
        {controls, "name", "Microsoft.Windows.Common-Controls"},
        {controls, "type", "win32"},
        {controls, "version", "6.0.0.0"},
        {controls, "processorArchitecture", "*"},
        {controls, "publicKeyToken", "6595b64144ccf1df"},
        {controls, "language", "*"},
        {level, "level", "asInvoker"},
        {level, "uiAccess", "false"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(Attribute(e.tag, e.name), e.value) << e.name;

    // Covers both the dpiAware and the dpiAwareness elements.
    EXPECT_EQ(xml.find("dpiAware"), std::string::npos) << xml;
}

// The executable's version record, read through Windows' version API as Explorer's file
// properties read it. version.dll is no KnownDLL: imported, it would be looked for first beside
// this program, so it is loaded from the system folder only and its functions looked up.
class VersionRecord
{
  public:
    explicit VersionRecord(const std::wstring &path)
        : version_(LoadLibraryExW(L"version.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)),
          query_(Function<decltype(&VerQueryValueW)>("VerQueryValueW"))
    {
        const auto size = Function<decltype(&GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
        const auto get = Function<decltype(&GetFileVersionInfoW)>("GetFileVersionInfoW");
        if (!size || !get || !query_)
            return;
        DWORD ignored = 0;
        data_.resize(size(path.c_str(), &ignored));
        if (!data_.empty() && !get(path.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data()))
            data_.clear();
    }
    bool Present() const
    {
        return !data_.empty();
    }
    // The value at a sub-block path, as bytes; nullopt when the record has none.
    std::optional<Bytes> Value(const std::wstring &subBlock) const
    {
        void *value = nullptr;
        UINT length = 0;
        if (data_.empty() || !query_(data_.data(), subBlock.c_str(), &value, &length) || !value)
            return std::nullopt;
        const auto *begin = static_cast<const std::uint8_t *>(value);
        return Bytes(begin, begin + length);
    }
    // A string of the 040904E4 (US English, code page 1252) table; nullopt when it has none.
    std::optional<std::wstring> String(const std::wstring &name) const
    {
        void *value = nullptr;
        UINT length = 0; // in characters, the terminator included
        if (data_.empty() ||
            !query_(data_.data(), (L"\\StringFileInfo\\040904E4\\" + name).c_str(), &value,
                    &length) ||
            !value)
            return std::nullopt;
        return std::wstring(static_cast<const wchar_t *>(value));
    }

  private:
    // The function of version.dll by that name, or null.
    template <typename F> F Function(const char *name) const
    {
        return version_ ? reinterpret_cast<F>(
                              reinterpret_cast<void *>(GetProcAddress(version_.get(), name)))
                        : nullptr;
    }

    UniqueHandle<HMODULE, FreeLibrary> version_;
    decltype(&VerQueryValueW) query_;
    Bytes data_;
};

// The project's version, 1.0.0.0, in the fixed part and in the strings, and one translation, US
// English in code page 1252.
void ExpectVersionForUsEnglish(const VersionRecord &record)
{
    ASSERT_TRUE(record.Present()) << "no version record, error " << GetLastError();
    const std::optional<Bytes> root = record.Value(L"\\");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, root->data(), sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);

    const std::optional<Bytes> translation = record.Value(L"\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    ASSERT_EQ(translation->size(), 4u) << "expected a single language/code page pair";
    EXPECT_EQ(ReadU16(*translation, 0), 0x0409);
    EXPECT_EQ(ReadU16(*translation, 2), 1252);

    EXPECT_EQ(record.String(L"FileVersion"), L"1.0.0.0");
    EXPECT_EQ(record.String(L"ProductVersion"), L"1.0.0.0");
}

TEST_F(ResourcesTest, VersionInfoHoldsOnlyVersionStringsFor0409Cp1252)
{
    const VersionRecord record(PathBesideExe(L"Pimbrel.exe"));
    ExpectVersionForUsEnglish(record);
    for (const wchar_t *absent : {L"CompanyName", L"ProductName", L"FileDescription"})
        EXPECT_EQ(record.String(absent), std::nullopt) << Narrow(absent);
}

// The tools beside Pimbrel.exe say in Explorer what each is, of which product and which version.
TEST_F(ResourcesTest, EachToolsVersionRecordNamesItTheProductAndTheVersion)
{
    struct Case
    {
        const wchar_t *program;
        const wchar_t *description;
    };
    const Case cases[] = {
        {L"PimbrelReport.exe", L"Pimbrel report"},
        {L"WaitForReady.exe", L"Pimbrel example: wait for READY"},
        {L"RunTests.exe", L"Pimbrel test runner"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(Narrow(c.program));
        const VersionRecord record(PathBesideExe(c.program));
        ExpectVersionForUsEnglish(record);
        EXPECT_EQ(record.String(L"FileDescription"), c.description);
        EXPECT_EQ(record.String(L"ProductName"), L"Pimbrel");
    }
}

TEST_F(ResourcesTest, MainIconHasEveryListedSizeAt32Bpp)
{
    Bytes group = Resource(RT_GROUP_ICON, L"MAINICON");
    ASSERT_GE(group.size(), 6u) << "no MAINICON group icon";
    ASSERT_EQ(ReadU16(group, 2), 1) << "not an icon group";
    size_t count = ReadU16(group, 4);
    ASSERT_EQ(group.size(), 6 + count * 14);

    // GRPICONDIRENTRY: width, height, colours, reserved, planes, bit count, bytes, id.
    std::vector<int> sizes;
    for (size_t i = 0; i < count; ++i)
    {
        size_t entry = 6 + i * 14;
        int width = group[entry] == 0 ? 256 : group[entry];
        int height = group[entry + 1] == 0 ? 256 : group[entry + 1];
        SCOPED_TRACE(width);
        sizes.push_back(width);
        EXPECT_EQ(height, width);
        EXPECT_EQ(ReadU16(group, entry + 6), 32);

        Bytes image = Resource(RT_ICON, MAKEINTRESOURCEW(ReadU16(group, entry + 12)));
        ASSERT_EQ(image.size(), ReadU32(group, entry + 8));
        if (width == 256)
        {
            static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
            ASSERT_GE(image.size(), sizeof png);
            EXPECT_TRUE(std::equal(std::begin(png), std::end(png), image.begin()));
        }
        else
        {
            // BITMAPINFOHEADER whose height covers the colour image plus the AND mask.
            ASSERT_GE(image.size(), 40u);
            EXPECT_EQ(ReadU32(image, 0), 40u);
            EXPECT_EQ(static_cast<int>(ReadU32(image, 4)), width);
            EXPECT_EQ(static_cast<int>(ReadU32(image, 8)), 2 * width);
            EXPECT_EQ(ReadU16(image, 14), 32);
            size_t maskStride = (width + 31) / 32 * 4;
            EXPECT_EQ(image.size(), 40 + width * width * 4 + maskStride * width);
        }
    }
    std::sort(sizes.rbegin(), sizes.rend());
    EXPECT_EQ(sizes, (std::vector<int>{256, 48, 32, 24, 16}));
}

} // namespace
