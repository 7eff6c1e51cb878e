// Pixel checks for the tests.
#include "testsupport/ScreenPixels.h"
#include "host/ZelkCtrl2015.h"
#include "win32/DpiAwareness.h"

#include <cstdio>

COLORREF PixelOf(const TBitmap &bmp, int x, int y)
{
    const BYTE *p = bmp.ScanLine(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

COLORREF PixelOf(const TDib &dib, int x, int y)
{
    const BYTE *p = dib.bits + static_cast<size_t>(y) * dib.Stride() + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

std::string Hex(COLORREF c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

std::string Describe(const RECT &r)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%ld, %ld)-(%ld, %ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

bool CopyOfWindow(HWND window, TBitmap &shot)
{
    RECT r{};
    {
        const PerMonitorDpiScope physicalPixels; // as CaptureToBmp copies
        GetWindowRect(window, &r);
    }
    shot.SetPixelFormat(pf24bit);
    return CaptureToBmp(r.left, r.top, r.right - r.left, r.bottom - r.top, shot) ==
           CopyResult::Copied;
}

::testing::AssertionResult PixelsAre(const TBitmap &bmp,
                                     const std::function<COLORREF(int x, int y)> &expected)
{
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
        {
            const COLORREF want = expected(x, y);
            const COLORREF got = PixelOf(bmp, x, y);
            if (got != want && ++mismatches <= 5)
                first += "\n  (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                         Hex(want) + ", actual " + Hex(got);
        }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " of " << bmp.Width() * bmp.Height()
                                         << " pixels differ; the first:" << first;
}

::testing::AssertionResult ShowsPixels(HWND window,
                                       const std::function<COLORREF(int x, int y)> &expected)
{
    TBitmap shot;
    if (!CopyOfWindow(window, shot))
        return ::testing::AssertionFailure() << "the window's rectangle could not be copied";
    return PixelsAre(shot, expected);
}

bool ShowsInk(HWND window, COLORREF ink)
{
    TBitmap shot;
    if (!CopyOfWindow(window, shot))
        return false;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            if (PixelOf(shot, x, y) == ink)
                return true;
    return false;
}
