// Checks the resources compiled into Pimbrel.exe: the manifest (common controls v6, asInvoker,
// no DPI declaration), the version block, and the MAINICON group. The executable is expected
// next to the test binary and is mapped as a data file, so nothing in it runs.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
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

std::wstring PimbrelPath()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"Pimbrel.exe";
}

class ResourcesTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        module_ = LoadLibraryExW(PimbrelPath().c_str(), nullptr,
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

// One node of a VS_VERSIONINFO tree: wLength, wValueLength, wType, key, value, children.
struct VersionNode
{
    std::wstring key;
    std::uint16_t type = 0;
    Bytes value;
    std::vector<VersionNode> children;

    const VersionNode *Child(const std::wstring &name) const
    {
        for (const auto &child : children)
            if (child.key == name)
                return &child;
        return nullptr;
    }

    std::wstring Text() const
    {
        std::wstring text;
        for (size_t i = 0; i + 1 < value.size(); i += 2)
        {
            wchar_t c = static_cast<wchar_t>(ReadU16(value, i));
            if (c == L'\0')
                break;
            text += c;
        }
        return text;
    }
};

size_t Align4(size_t offset)
{
    return (offset + 3) & ~size_t{3};
}

// Offsets are relative to the resource start, which is DWORD aligned like the structure itself.
VersionNode ParseVersionNode(const Bytes &data, size_t begin)
{
    VersionNode node;
    size_t end = begin + ReadU16(data, begin);
    size_t valueLength = ReadU16(data, begin + 2);
    node.type = ReadU16(data, begin + 4);
    size_t at = begin + 6;
    for (wchar_t c; (c = static_cast<wchar_t>(ReadU16(data, at))) != L'\0'; at += 2)
        node.key += c;
    at = Align4(at + 2);
    // Text values count WCHARs, binary ones count bytes.
    size_t valueBytes = node.type == 1 ? valueLength * 2 : valueLength;
    valueBytes = std::min(valueBytes, end > at ? end - at : 0);
    node.value.assign(data.begin() + at, data.begin() + at + valueBytes);
    for (at = Align4(at + valueBytes); at + 6 <= end;)
    {
        size_t length = ReadU16(data, at);
        if (length == 0)
            break;
        node.children.push_back(ParseVersionNode(data, at));
        at = Align4(at + length);
    }
    return node;
}

TEST_F(ResourcesTest, VersionInfoHoldsOnlyVersionStringsFor0409Cp1252)
{
    Bytes raw = Resource(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO));
    ASSERT_GE(raw.size(), 6u) << "no version resource";
    VersionNode root = ParseVersionNode(raw, 0);
    ASSERT_EQ(root.key, L"VS_VERSION_INFO");

    ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, root.value.data(), sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0u);

    const VersionNode *translation = nullptr;
    if (const VersionNode *var = root.Child(L"VarFileInfo"))
        translation = var->Child(L"Translation");
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(translation->value.size(), 4u) << "expected a single language/code page pair";
    EXPECT_EQ(ReadU16(translation->value, 0), 0x0409);
    EXPECT_EQ(ReadU16(translation->value, 2), 1252);

    const VersionNode *strings = root.Child(L"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u);
    const VersionNode &table = strings->children.front();
    EXPECT_EQ(table.key, L"040904E4");

    std::map<std::wstring, std::wstring> values;
    for (const auto &entry : table.children)
        values[entry.key] = entry.Text();
    // Exactly these two: no CompanyName, ProductName or FileDescription.
    const std::map<std::wstring, std::wstring> expected = {
        {L"FileVersion", L"1.0.0.0"},
        {L"ProductVersion", L"1.0.0.0"},
    };
    EXPECT_EQ(values, expected);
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
