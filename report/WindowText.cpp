#include "report/WindowText.h"

#include "app/LookRecord.h"
#include "report/Format.h"
#include "win32/UniqueHandle.h"

#include <algorithm>

std::wstring ClassOf(HWND h)
{
    wchar_t name[256]{};
    GetClassNameW(h, name, 255);
    return name;
}

std::wstring TitleOf(HWND h)
{
    std::wstring title(256, L'\0');
    for (;;)
    {
        const int n = GetWindowTextW(h, title.data(), static_cast<int>(title.size()));
        if (n < static_cast<int>(title.size()) - 1 || title.size() >= 65536)
        {
            title.resize(std::max(n, 0));
            return title;
        }
        title.resize(title.size() * 4);
    }
}

std::wstring TextStart(std::wstring_view text)
{
    std::wstring start(text.substr(0, pimbrel::kCornerKept));
    return Format(L"%zu characters", text.size()) +
           (text.empty() ? L"" : L", beginning " + Quoted(start));
}

DWORD ProcessIdOf(HWND h)
{
    DWORD id = 0;
    GetWindowThreadProcessId(h, &id);
    return id;
}

std::wstring ProcessText(DWORD id)
{
    std::wstring text = Format(L"process %lu", id);
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    wchar_t path[MAX_PATH]{};
    DWORD size = MAX_PATH;
    if (process && QueryFullProcessImageNameW(process.get(), 0, path, &size))
    {
        const std::wstring_view p(path, size);
        text += L" (" + std::wstring(p.substr(p.find_last_of(L"\\/") + 1)) + L")";
    }
    return text;
}

std::wstring WindowText(HWND h, DWORD cadProcess)
{
    if (!h)
        return L"no window";
    if (!IsWindow(h))
        return L"window " + HandleText(h) + L" (gone since)";
    const DWORD process = ProcessIdOf(h);
    std::wstring text = L"window " + HandleText(h) + L", class " + Quoted(ClassOf(h));
    const HWND top = GetAncestor(h, GA_ROOT);
    if (process == cadProcess)
        text += L", text of " + TextStart(TitleOf(h));
    else if (top == h)
        text += L", title " + Quoted(TitleOf(h));
    else
        text += L", in the top-level window titled " + Quoted(TitleOf(top));
    return text + L", " + ProcessText(process);
}
