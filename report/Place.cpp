// The report's files written where nothing is lost: a name that holds nothing, in the first place
// that takes it (Place.h).
#include "report/Place.h"

#include "report/FileNames.h"
#include "report/Files.h"
#include "report/Format.h"
#include "win32/LastError.h"
#include "win32/Paths.h"
#include "win32/Utf8.h"

#include "SendTo.h"

#include <windows.h>

namespace
{

// Whether writing to path would destroy something: a folder, or a file that is not empty (an
// empty one, as GetTempFileNameW makes for a caller to fill, holds nothing).
bool Holds(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(FileCallPath(path).c_str(), GetFileExInfoStandard, &data))
        return false; // nothing there, or nothing this program may read: writing says which
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || data.nFileSizeHigh ||
           data.nFileSizeLow;
}

// Why path could not be written, in words and with the system's.
std::wstring WhyNot(const std::wstring &path, DWORD error)
{
    std::wstring why = L"Cannot write the report to " + Quoted(path) + L": ";
    if (error == ERROR_PATH_NOT_FOUND)
        why += L"there is no folder " + Quoted(path.substr(0, path.find_last_of(L"\\/"))) + L" (" +
               ErrorText(error) + L")";
    else
        why += ErrorText(error);
    return why + L".";
}

// Names past this many are no longer tried: a folder so full of reports takes none.
constexpr int kLastNumber = 999;

} // namespace

std::wstring SendLine(bool pictured)
{
    return (pictured ? L"Please send this report and its strip picture "
                     : L"Please send this report ") +
           std::wstring(kSendTo) + L".";
}

Placed WriteReport(const Report &body, const std::vector<std::wstring> &places,
                   const pimbrel::LookRecord *look)
{
    Placed placed;
    for (const std::wstring &asked : places)
    {
        std::wstring path = asked;
        int n = 1;
        while ((Holds(path) || Holds(StripPicturePath(path))) && n <= kLastNumber)
            path = Numbered(asked, ++n);
        if (n > kLastNumber)
        {
            placed.notes.push_back(L"Cannot write the report beside " + Quoted(asked) +
                                   L": every name up to " + Quoted(Numbered(asked, kLastNumber)) +
                                   L" is taken.");
            continue;
        }
        if (path != asked)
            placed.notes.push_back(
                Quoted(Holds(asked) ? asked : StripPicturePath(asked)) +
                L" holds an earlier file, which is kept as it is: this report is " + Quoted(path) +
                L".");
        const std::wstring picture = StripPicturePath(path);
        const bool pictured = look && WriteBmp(picture, *look);
        Report text = body;
        for (const std::wstring &note : placed.notes)
            text.Line(note);
        text.Line(L"Strip picture: " + (pictured ? picture : L"none"));
        text.Line(SendLine(pictured));
        const std::string bytes = Utf8(text.Text());
        if (WriteFileBytes(path, bytes.data(), bytes.size()))
        {
            placed.report = path;
            placed.picture = pictured ? picture : L"";
            return placed;
        }
        const DWORD error = GetLastError();
        if (pictured) // a picture without its report says nothing
            DeleteFileW(FileCallPath(picture).c_str());
        placed.notes.push_back(WhyNot(path, error));
    }
    return placed;
}
