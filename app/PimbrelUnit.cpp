// The monitor window's stored layout and its two handlers. Each tick finds the CAD program's
// input window, checks that it is enabled and not covered, copies a 100 x 20 strip of the screen
// from it and calls the command line ready when the examined bytes are uniform.
#include "app/PimbrelUnit.h"
#include "app/Strip.h"
#include "host/WindowPixels.h"
#include "host/ZelkCtrl2015.h"
#include "win32/DpiAwareness.h"
#include "win32/ScopeExit.h"

TForm2 *Form2 = nullptr;

namespace
{

const TFormLayout kForm2Layout = {
    .className = pimbrel::kMonitorClass,
    .caption = pimbrel::kMonitorCaption,
    .clientWidth = 171,
    .clientHeight = 87,
    .screenCenter = true,
    .left = 0,
    .top = 0,
    .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, // single, fixed frame
    .stayOnTop = true,
    .color = clBtnFace,
    .fontName = L"Tahoma",
    .fontHeight = -11,
    .fontColor = clWindowText,
};

} // namespace

TForm2::TForm2()
    : TForm(kForm2Layout), Image1(*this, {8, 62, 150, 18}),
      Edit1(*this, {8, 35, 150, 21}, L"Edit1"), Timer1(100, true),
      Edit2(*this, {8, 8, 150, 21}, L"Edit2")
{
    Timer1.OnTimer = [this](TObject *sender) { Timer1Timer(sender); };
    OnCreate = [this](TObject *sender) { FormCreate(sender); };
}

void TForm2::FormCreate(TObject *)
{
    Timer1.SetInterval(100);
    Timer1.SetEnabled(true);
}

std::unique_ptr<TBitmap> TForm2::NewCaptureBitmap()
{
    return std::make_unique<TBitmap>();
}

DpiCalls TForm2::Dpi()
{
    return DpiCalls::Get();
}

std::optional<SIZE> TForm2::DisplayMode()
{
    return PrimaryDisplayMode();
}

pimbrel::LastLook TForm2::LastLook() const
{
    return {lastLook_, lastVerdict_, lookUnderWay_};
}

LRESULT TForm2::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT lastLookMessage = RegisterWindowMessageW(pimbrel::kLastLookMessage);
    if (message == lastLookMessage && lastLookMessage != 0)
        return static_cast<LRESULT>(pimbrel::Encode(LastLook()));
    return TForm::HandleMessage(hwnd, message, wParam, lParam);
}

void TForm2::Timer1Timer(TObject *)
{
    // A look waits for the CAD program's answer to its text messages, and meanwhile answers the
    // messages sent to this window, kLastLookMessage too: that answer must say that the look
    // under way began before it. A look that raises is not counted; the status line still shows
    // the verdict of the last one counted.
    lookUnderWay_ = true;
    const ScopeExit done([this] { lookUnderWay_ = false; });
    const pimbrel::Verdict verdict = Look();
    lastLook_ = pimbrel::NextLook(lastLook_);
    lastVerdict_ = verdict;
}

pimbrel::Verdict TForm2::Look()
{
    using pimbrel::Verdict;
    GetZelkMainWinHandle();
    GetZelkCommandWinHandle();
    const HWND input = ZelkInputWinHandle;
    const auto showNothing = [this] {
        Edit1.SetText(L"");
        Edit2.SetText(L"");
        Image1.ClearPicture();
        return Verdict::None;
    };
    if (!IsWindowEnabled(input)) // also false for a zero or stale handle
        return showNothing();
    // A program the system calls hung cannot take a command. On Windows, once the user clicks
    // or types into it, a ghost window of another process takes its place on the screen, so
    // the probe points would fall on the ghost and read as covered for the rest of the hang.
    if (IsHungAppWindow(GetAncestor(input, GA_ROOT)))
    {
        Edit2.SetText(kNoAnswerText);
        Edit1.SetText(L"BUSY");
        Edit1.SetFontColor(clRed);
        Image1.ClearPicture();
        return Verdict::Busy;
    }
    // From here on the input window's rectangle and the probe points speak the window's own
    // coordinates, and the strip is copied as the window drew it, also where the system draws it
    // stretched on a scaled display; the thread's own awareness comes back on every way out.
    const DpiCalls dpi = Dpi();
    const WindowPixels own(input, dpi);
    const ThreadDpiScope ownCoordinates(own.Context(), dpi);
    // Measured in an awareness other than the one asked for, the rectangle and the points would
    // be mapped by a wrong factor: nothing read from there can be trusted. Where the calls are
    // missing, a system that scales this thread's coordinates gives the same mix: the rectangle
    // scaled down, the copy in physical pixels.
    if (!own.Measured() || ownCoordinates.Failed() ||
        (!dpi.Supported() && CoordinatesScaled(DisplayMode())))
        return showNothing();
    RECT r{};
    GetWindowRect(input, &r);
    const HWND h = WindowFromPoint({r.left, r.top});
    const HWND h2 = WindowFromPoint({r.left + kSecondProbeX, r.bottom - 1});
    const std::optional<std::wstring> cornerText = GetWindowString(h);
    Edit2.SetText(cornerText.value_or(kNoAnswerText));
    if (h != input || h2 != input) // covered, or the points fall on another window
    {
        Edit1.SetText(L"");
        Image1.ClearPicture();
        return Verdict::None;
    }
    const std::unique_ptr<TBitmap> bmp = NewCaptureBitmap();
    bmp->SetWidth(kStripWidth);
    bmp->SetHeight(kStripHeight);
    bmp->SetPixelFormat(pf24bit);
    // A strip that cannot be copied (partly off the monitors or in a gap between them, no display
    // context) shows nothing, as when covered: blank pixels would pass for a uniform strip.
    if (!CaptureWindowPixels(own, r.left + kStripLeft, r.bottom - kStripRise, bmp->Width(),
                             bmp->Height(), *bmp))
    {
        Edit1.SetText(L"");
        Image1.ClearPicture();
        return Verdict::None;
    }
    Image1.AssignPicture(*bmp);
    // An input window that does not answer belongs to a program that cannot take a command,
    // whatever its pixels show.
    const TBitmap &strip = *bmp;
    if (cornerText && ExaminedBytesUniform([&](int i) { return strip.ScanLine(i); }, strip.Width(),
                                           strip.Height()))
    {
        Edit1.SetText(L"READY");
        Edit1.SetFontColor(clBlue);
        return Verdict::Ready;
    }
    Edit1.SetText(L"BUSY");
    Edit1.SetFontColor(clRed);
    return Verdict::Busy;
}
