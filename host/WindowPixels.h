// Where a window's own pixels lie on the screen. On a display scaled above 100 %, Windows draws a
// window that is not per-monitor DPI aware (one declaring no awareness, or a system-aware one on
// a monitor of another scale) as an image of its own, logical, size stretched onto its physical
// place and smoothed: a physical pixel on the image's edge is a blend of the window's pixels and
// whatever lies beyond them. The window's own pixels are its logical ones; a per-monitor aware
// window's own pixels are the physical ones.
#pragma once

#include "host/ZelkCtrl2015.h"
#include "widgets/Graphics.h"
#include "win32/DpiAwareness.h"

#include <windows.h>

class WindowPixels
{
  public:
    // Reads the window's DPI awareness and, unless it is per-monitor aware, the rectangle of its
    // top-level window `top` (whose image is what the system stretches) in both kinds of pixels.
    WindowPixels(HWND window, HWND top, const DpiCalls &dpi = DpiCalls::Get()) noexcept;

    // The thread awareness in which GetWindowRect and WindowFromPoint give and take the window's
    // own coordinates: per-monitor aware, as physical pixels, unless the window is stretched.
    DPI_AWARENESS_CONTEXT Context() const noexcept
    {
        return context_;
    }
    bool Stretched() const noexcept
    {
        return stretched_;
    }
    // The window's DPI awareness; DPI_AWARENESS_INVALID without the DPI calls or the window.
    DPI_AWARENESS Awareness() const noexcept
    {
        return awareness_;
    }
    // False when the thread could not be given an awareness to measure the window in: where its
    // pixels lie is then unknown, and no strip can be placed right.
    bool Measured() const noexcept
    {
        return measured_;
    }
    // The physical pixel at the top-left corner of the window's own pixel p (in the window's own
    // screen coordinates). Smoothing mixes it with the pixels above and left of p at most, never
    // with those right of or below p, so the window's bottom row read this way is its own.
    POINT Physical(POINT p) const noexcept;

  private:
    DPI_AWARENESS_CONTEXT context_;
    DPI_AWARENESS awareness_ = DPI_AWARENESS_INVALID;
    bool stretched_ = false;
    bool measured_ = true;
    RECT own_{};      // the top-level window in its own coordinates
    RECT physical_{}; // the same in physical pixels
};

// Copies the W x H rectangle at (Lf, Tp), given in the window's own coordinates, into bmp as the
// window drew it, each pixel from the physical pixel at its top-left corner. Where the window is
// not stretched this is CaptureToBmp, copied as it stands: the window's own coordinates are then
// physical pixels. Anything but Copied leaves pixels that show nothing.
CopyResult CaptureWindowPixels(const WindowPixels &window, int Lf, int Tp, int W, int H,
                               TBitmap &bmp);
