// The image control: a child window of its own class that paints its picture's DIB bits.
#include "widgets/Image.h"
#include "win32/LastError.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr wchar_t kClassName[] = L"TImage";

bool SamePixels(const TDib &a, const TDib &b)
{
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel &&
           std::memcmp(a.bits, b.bits, static_cast<size_t>(a.Stride()) * a.height) == 0;
}

} // namespace

TImage::TImage(TForm &parent, TBounds bounds) : parent_(parent)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc<TImage>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc); // already registered for a second image
    hwnd_.reset(CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, bounds.left, bounds.top,
                                bounds.width, bounds.height, parent.Handle(), nullptr, instance,
                                this));
    if (!hwnd_)
        ThrowLastError("Cannot create an image control");
}

void TImage::AssignPicture(const TBitmap &bitmap)
{
    std::shared_ptr<const TDib> picture = bitmap.Share();
    const bool unchanged = picture_ && SamePixels(*picture_, *picture);
    picture_ = std::move(picture);
    if (!unchanged)
        InvalidateRect(hwnd_.get(), nullptr, FALSE);
}

void TImage::ClearPicture()
{
    if (!picture_)
        return; // nothing shown, nothing to repaint
    picture_.reset();
    InvalidateRect(hwnd_.get(), nullptr, FALSE);
}

void TImage::Paint(HWND hwnd, HDC dc) const
{
    RECT client{};
    GetClientRect(hwnd, &client);
    int shownWidth = 0;
    int shownHeight = 0;
    if (picture_)
    {
        shownWidth = std::min<int>(picture_->width, client.right);
        shownHeight = std::min<int>(picture_->height, client.bottom);
        const BITMAPINFO info = picture_->Info();
        // SetDIBitsToDevice counts the source y from the DIB's bottom row even for a top-down
        // DIB, so the top shownHeight rows start that many rows above the bottom.
        SetDIBitsToDevice(dc, 0, 0, shownWidth, shownHeight, 0, picture_->height - shownHeight, 0,
                          picture_->height, picture_->bits, &info, DIB_RGB_COLORS);
    }
    // Only what the picture leaves uncovered is filled, so the picture does not flicker.
    const HBRUSH background = parent_.BackgroundBrush();
    const RECT right{shownWidth, 0, client.right, client.bottom};
    const RECT below{0, shownHeight, shownWidth, client.bottom};
    FillRect(dc, &right, background);
    FillRect(dc, &below, background);
}

LRESULT TImage::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
