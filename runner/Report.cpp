// Opening the report where the user asked, or a new file where that cannot be written.
#include "runner/Report.h"
#include "runner/Text.h"
#include "win32/Paths.h"

Report::Report(const std::wstring &named, const std::wstring &folder)
{
    const std::wstring asked = FullPath(named.empty() ? std::wstring(kDefaultReportName) : named);
    // Opening for writing is the only check that holds: a file can exist and still refuse writes
    // (marked read-only, held open by another program, a folder without the right to write).
    if (TryOpen(asked, CREATE_ALWAYS))
        return;
    const DWORD error = GetLastError();
    // A new file, never one of an earlier run: first beside the one asked for, then beside the
    // runner (cmd started from a network folder runs in the Windows folder, where users may not
    // write), then in the temporary folder, which every user may write to.
    const size_t slash = asked.find_last_of(L"\\/");
    const std::wstring name = asked.substr(slash + 1);
    for (const std::wstring &base : {asked, folder + name, TempFolder() + name})
    {
        for (int n = 2; n <= 50 && !file_; ++n)
            TryOpen(Numbered(base, n), CREATE_NEW);
        if (file_)
            break;
    }
    if (file_)
        note_ = L"Could not write the report to \"" + asked + L"\" (" + ErrorText(error) +
                L"), so it goes to \"" + path_ + L"\" instead.";
    else
        note_ = L"Could not write the report to \"" + asked + L"\" (" + ErrorText(error) +
                L"), nor to a new file beside it, beside RunTests.exe or in the temporary folder.";
}

bool Report::TryOpen(const std::wstring &path, DWORD disposition)
{
    // Others may read it while it is written: a user can watch a long run.
    file_.reset(CreateFileW(FileCallPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_)
        path_ = path;
    return static_cast<bool>(file_);
}

void Report::Write(std::string_view bytes)
{
    if (!file_ || bytes.empty())
        return;
    DWORD written = 0;
    WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    atLineStart_ = bytes.back() == '\n';
}

void Report::Line(std::wstring_view text)
{
    if (!atLineStart_)
        Write("\r\n");
    Write(Utf8(text) + "\r\n");
}
