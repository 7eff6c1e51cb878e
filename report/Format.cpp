// The report's small words, as it writes numbers, places and handles.
#include "report/Format.h"

std::wstring Quoted(std::wstring_view text)
{
    return L"\"" + std::wstring(text) + L"\"";
}

std::wstring Hex(BYTE b)
{
    return Format(L"0x%02X", b);
}

std::wstring RectText(const RECT &r)
{
    return Format(L"(%ld, %ld)-(%ld, %ld), %ld x %ld", r.left, r.top, r.right, r.bottom,
                  r.right - r.left, r.bottom - r.top);
}

std::wstring PointText(POINT p)
{
    return Format(L"(%ld, %ld)", p.x, p.y);
}

std::wstring HandleText(HWND h)
{
    return Format(L"0x%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
}

const wchar_t *YesNo(bool b)
{
    return b ? L"yes" : L"no";
}
