// Colours and the DIB-section bitmap of our widget layer.
#include "widgets/Graphics.h"
#include "win32/LastError.h"

#include <cstring>
#include <stdexcept>
#include <utility>

COLORREF ColorToRGB(TColor color)
{
    if (color & clSystemColor)
        return GetSysColor(static_cast<int>(color & 0xFF));
    return color;
}

BITMAPINFO TDib::Info() const
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: top-down, scan line 0 is the top row
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

namespace
{

std::shared_ptr<TDib> CreateDib(int width, int height, TPixelFormat format)
{
    auto dib = std::make_shared<TDib>();
    dib->width = width;
    dib->height = height;
    dib->bitsPerPixel = format == pf24bit ? 24 : 32;
    const BITMAPINFO info = dib->Info();
    void *bits = nullptr;
    dib->handle.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib->handle)
        ThrowLastError("Out of system resources");
    dib->bits = static_cast<BYTE *>(bits);
    return dib;
}

} // namespace

void TBitmap::SetWidth(int width)
{
    if (width != width_)
    {
        width_ = width;
        Reset();
    }
}

void TBitmap::SetHeight(int height)
{
    if (height != height_)
    {
        height_ = height;
        Reset();
    }
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format != format_)
    {
        format_ = format;
        Reset();
    }
}

// The pixels are made when first needed, so sizing a bitmap in steps creates them once.
void TBitmap::Reset()
{
    selected_.reset();
    dib_.reset();
}

const TDib &TBitmap::Pixels() const
{
    if (width_ <= 0 || height_ <= 0)
        throw std::out_of_range("Bitmap is empty");
    if (!dib_)
        dib_ = CreateDib(width_, height_, format_);
    return *dib_;
}

TDib &TBitmap::Pixels()
{
    std::as_const(*this).Pixels();
    if (dib_.use_count() > 1)
    {
        // A picture still shows these pixels: write to a copy of our own.
        GdiFlush();
        auto copy = CreateDib(width_, height_, format_);
        std::memcpy(copy->bits, dib_->bits, static_cast<size_t>(copy->Stride()) * height_);
        selected_.reset();
        dib_ = std::move(copy);
    }
    return *dib_;
}

HDC TBitmap::CanvasHandle()
{
    TDib &dib = Pixels();
    if (!canvas_)
    {
        canvas_.reset(CreateCompatibleDC(nullptr));
        if (!canvas_)
            ThrowLastError("Out of system resources");
    }
    if (!selected_)
        selected_.emplace(canvas_.get(), dib.handle.get());
    return canvas_.get();
}

BYTE *TBitmap::ScanLine(int row)
{
    TDib &dib = Pixels();
    if (row < 0 || row >= height_)
        throw std::out_of_range("Scan line index out of range");
    GdiFlush(); // drawing through the canvas may still be batched
    return dib.bits + static_cast<size_t>(row) * dib.Stride();
}

const BYTE *TBitmap::ScanLine(int row) const
{
    const TDib &dib = Pixels();
    if (row < 0 || row >= height_)
        throw std::out_of_range("Scan line index out of range");
    GdiFlush();
    return dib.bits + static_cast<size_t>(row) * dib.Stride();
}

std::shared_ptr<const TDib> TBitmap::Share() const
{
    Pixels();
    GdiFlush();
    return dib_;
}
