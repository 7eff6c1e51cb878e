// A window in the report's words: its class, a caption where the report may give one, its process.
#include "report/WindowText.h"

#include "app/LookRecord.h"
#include "host/ZelkCtrl2015.h"
#include "report/Format.h"
#include "win32/ProcessImage.h"

#include <algorithm>

// Turns window handles and process ids into phrases for the report. WindowText joins the others'
// results: class, caption or title, then process.
std::wstring TitleOf(HWND h)
{
    std::wstring title(256, L'\0');
    for (;;)
    {
        const int n = GetWindowTextW(h, title.data(), static_cast<int>(title.size()));
        // With 256 units, 254 copied is surely whole, while 255 may be cut and is read again with
        // 1024. Growth ends at 65536, where a longer caption stays cut.
        if (n < static_cast<int>(title.size()) - 1 || title.size() >= 65536)
        {
            title.resize(std::max(n, 0));
            return title;
        }
        title.resize(title.size() * 4);
    }
}

std::wstring TextStart(size_t length, std::wstring_view start)
{
    // substr shortens the count itself where start is shorter than kCornerKept.
    const std::wstring_view kept = start.substr(0, pimbrel::kCornerKept);
    return Format(L"%zu characters", length) +
           (kept.empty() ? L"" : L", beginning " + Quoted(kept));
}

DWORD ProcessIdOf(HWND h)
{
    // Stays 0 where the window is gone by now.
    DWORD id = 0;
    GetWindowThreadProcessId(h, &id);
    return id;
}

std::wstring ProcessText(DWORD id)
{
    std::wstring text = Format(L"process %lu", id);
    const std::wstring path = ProcessImagePath(id);
    // Where the path has no separator, npos + 1 wraps to 0 and the whole of it is kept.
    if (!path.empty())
        text += L" (" + path.substr(path.find_last_of(L"\\/") + 1) + L")";
    return text;
}

std::wstring WindowText(HWND h, DWORD cadProcess)
{
    if (!h)
        return L"no window";
    // A handle may outlive its window, so this is asked before anything is read from it.
    if (!IsWindow(h))
        return L"window " + HandleText(h) + L" (gone since)";
    const DWORD process = ProcessIdOf(h);
    NameBuffer name;
    std::wstring text = L"window " + HandleText(h) + L", class " + Quoted(ClassNameOf(h, name));
    const HWND top = GetAncestor(h, GA_ROOT);
    // Tested before top, so a top-level window of cadProcess also gets only its caption's length
    // and start.
    if (process == cadProcess)
    {
        const std::wstring title = TitleOf(h);
        text += L", text of " + TextStart(title.size(), title);
    }
    else if (top == h)
        text += L", title " + Quoted(TitleOf(h));
    else
        text += L", in the top-level window titled " + Quoted(TitleOf(top));
    return text + L", " + ProcessText(process);
}
