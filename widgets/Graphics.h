// Colours and the bitmap of our widget layer. A TBitmap is a top-down DIB section: scan line 0
// is the top row, and a 24-bit line holds blue, green, red for each pixel. Its pixels can be
// shared with pictures it was assigned to; whoever writes to them first takes a copy.
#pragma once

#include "win32/UniqueHandle.h"

#include <cstdint>
#include <memory>
#include <optional>

// $00BBGGRR like a COLORREF; values with the top byte set name a system colour.
using TColor = std::uint32_t;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;

COLORREF ColorToRGB(TColor color);

enum class TPixelFormat
{
    pfDevice,
    pf24bit,
};
using enum TPixelFormat;

// The pixels of a bitmap: a DIB section whose bits stay valid as long as it lives.
struct TDib
{
    UniqueBitmap handle;
    BYTE *bits = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;

    int Stride() const
    {
        return ((width * bitsPerPixel + 31) / 32) * 4;
    }
    BITMAPINFO Info() const;
};

class TBitmap
{
  public:
    int Width() const
    {
        return width_;
    }
    int Height() const
    {
        return height_;
    }
    TPixelFormat PixelFormat() const
    {
        return format_;
    }
    // Resizing or changing the format starts from fresh pixels; the other settings stay.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetPixelFormat(TPixelFormat format);

    // A memory DC with the pixels selected into it, for drawing and copying.
    HDC CanvasHandle();
    BYTE *ScanLine(int row);
    const BYTE *ScanLine(int row) const;

    // The pixels for a picture to keep; later writes to this bitmap do not reach it.
    std::shared_ptr<const TDib> Share() const;

  private:
    void Reset();
    TDib &Pixels();
    const TDib &Pixels() const;

    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pfDevice;
    // Members are destroyed in reverse: the pixels are put out of the DC before either goes.
    mutable std::shared_ptr<TDib> dib_;
    UniqueDc canvas_;
    std::optional<SelectGuard> selected_;
};
