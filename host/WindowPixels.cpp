// The window's own pixels found on the physical screen: its top-level window's logical image is
// stretched onto that window's physical rectangle, so the two rectangles give the stretch.
#include "host/WindowPixels.h"
#include "host/ZelkCtrl2015.h"
#include "win32/DpiAwareness.h"

#include <algorithm>

namespace
{

// Where own coordinate v falls when [ownFrom, ownTo) is stretched onto [physFrom, physTo):
// rounded down, so that the pixel found is the one at v's top or left edge.
LONG Stretch(LONG v, LONG ownFrom, LONG ownTo, LONG physFrom, LONG physTo)
{
    const long long offset = static_cast<long long>(v - ownFrom) * (physTo - physFrom);
    const long long size = ownTo - ownFrom;
    long long q = offset / size;
    if (offset % size != 0 && offset < 0)
        --q;
    return physFrom + static_cast<LONG>(q);
}

} // namespace

WindowPixels::WindowPixels(HWND window, HWND top, const DpiCalls &dpi) noexcept
    : context_(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)
{
    if (!dpi.Supported())
        return;
    const DPI_AWARENESS_CONTEXT own = dpi.windowContext(window);
    awareness_ = own ? dpi.awarenessOf(own) : DPI_AWARENESS_INVALID;
    if (awareness_ != DPI_AWARENESS_UNAWARE && awareness_ != DPI_AWARENESS_SYSTEM_AWARE)
        return; // per-monitor aware, or gone: its own pixels are physical ones
    bool found = false;
    {
        const ThreadDpiScope ownCoordinates(own, dpi);
        measured_ = !ownCoordinates.Failed();
        found = GetWindowRect(top, &own_);
    }
    {
        const ThreadDpiScope physicalPixels(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE, dpi);
        measured_ = measured_ && !physicalPixels.Failed();
        found = found && GetWindowRect(top, &physical_);
    }
    const auto width = [](const RECT &r) { return r.right - r.left; };
    const auto height = [](const RECT &r) { return r.bottom - r.top; };
    stretched_ = found && width(own_) > 0 && height(own_) > 0 &&
                 (width(own_) != width(physical_) || height(own_) != height(physical_));
    if (stretched_)
        context_ = own;
}

POINT WindowPixels::Physical(POINT p) const noexcept
{
    if (!stretched_)
        return p;
    return {Stretch(p.x, own_.left, own_.right, physical_.left, physical_.right),
            Stretch(p.y, own_.top, own_.bottom, physical_.top, physical_.bottom)};
}

CopyResult CaptureWindowPixels(const WindowPixels &window, int Lf, int Tp, int W, int H,
                               TBitmap &bmp)
{
    if (!window.Stretched() || W <= 0 || H <= 0)
        return CaptureToBmp(Lf, Tp, W, H, bmp);
    // The physical rectangle from the first pixel's corner to the last's, copied whole, and from
    // it the pixel at each own pixel's corner.
    const POINT first = window.Physical({Lf, Tp});
    const POINT last = window.Physical({Lf + W - 1, Tp + H - 1});
    TBitmap screen;
    screen.SetPixelFormat(pf24bit);
    const CopyResult copied =
        CaptureToBmp(first.x, first.y, last.x - first.x + 1, last.y - first.y + 1, screen);
    if (copied != CopyResult::Copied)
        return copied;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetWidth(W);
    bmp.SetHeight(H);
    for (int y = 0; y < H; ++y)
    {
        const BYTE *from = screen.ScanLine(window.Physical({Lf, Tp + y}).y - first.y);
        BYTE *to = bmp.ScanLine(y);
        for (int x = 0; x < W; ++x)
            std::copy_n(from + 3 * (window.Physical({Lf + x, Tp}).x - first.x), 3, to + 3 * x);
    }
    return CopyResult::Copied;
}
