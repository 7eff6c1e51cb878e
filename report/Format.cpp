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

// In 64 bits: a record may come from another process, and no LONG sum or difference of its
// coordinates is safe on trust.
std::wstring RectText(const RECT &r)
{
    return Format(L"(%ld, %ld)-(%ld, %ld), %lld x %lld", r.left, r.top, r.right, r.bottom,
                  std::int64_t{r.right} - r.left, std::int64_t{r.bottom} - r.top);
}

std::wstring PointText(std::int64_t x, std::int64_t y)
{
    return Format(L"(%lld, %lld)", x, y);
}

std::wstring HandleText(HWND h)
{
    return Format(L"0x%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
}

const wchar_t *YesNo(bool b)
{
    return b ? L"yes" : L"no";
}
