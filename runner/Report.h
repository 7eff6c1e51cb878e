// The one report of a run: the file the user named (relative to the folder they typed it in) or a
// default name there, and, where that file cannot be opened for writing (an old report marked
// read-only, a folder the user may not write to), a new file, with a note that says why. Written
// as the run goes, so that a run that is ended, or a program that hangs, still leaves a report of
// how far it got.
#pragma once

#include "win32/UniqueHandle.h"

#include <windows.h>

#include <string>
#include <string_view>

class Report
{
  public:
    // Opens the report named by the user (a default name where empty); where it cannot be, a new
    // file beside it, else in folder (the runner's), else in the temporary folder. IsOpen() says
    // whether any file could be. Unless replace, a file of that name is kept as it is, and none
    // is opened (Kept()): a run that runs nothing must not take the place of an earlier one.
    Report(const std::wstring &named, const std::wstring &folder, bool replace = true);

    bool IsOpen() const
    {
        return static_cast<bool>(file_);
    }
    // Whether the file named was there and is kept, none opened in its place.
    bool Kept() const
    {
        return kept_;
    }
    // The file written, in full; the one kept where Kept().
    const std::wstring &Path() const
    {
        return path_;
    }
    // Why another file than the one asked for is written; empty when it is the one asked for.
    const std::wstring &Note() const
    {
        return note_;
    }

    // Adds bytes as a program wrote them.
    void Write(std::string_view bytes);
    // Adds a line of text, on a line of its own.
    void Line(std::wstring_view text);

  private:
    bool TryOpen(const std::wstring &path, DWORD disposition);

    UniqueFileHandle file_;
    std::wstring path_;
    std::wstring note_;
    bool atLineStart_ = true;
    bool kept_ = false;
};

inline constexpr wchar_t kDefaultReportName[] = L"Pimbrel-test-report.txt";
