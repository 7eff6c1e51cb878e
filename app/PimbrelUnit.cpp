// The monitor window's stored layout and its two handlers. Each tick finds the CAD program's
// input window, checks that it is enabled and not covered, copies a 100 x 20 strip of the screen
// from it and calls the command line ready when the examined bytes are uniform.
#include "app/PimbrelUnit.h"
#include "app/RecentLooksMessage.h"
#include "app/Strip.h"
#include "host/WindowPixels.h"
#include "host/ZelkCtrl2015.h"
#include "win32/DpiAwareness.h"
#include "win32/ScopeExit.h"

#include <algorithm>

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

TFormLayout LayoutWithCaption(const wchar_t *caption)
{
    TFormLayout layout = kForm2Layout;
    layout.caption = caption;
    return layout;
}

} // namespace

TForm2::TForm2() : TForm2(pimbrel::kMonitorCaption)
{
}

TForm2::TForm2(const wchar_t *caption)
    : TForm(LayoutWithCaption(caption)), Image1(*this, {8, 62, 150, 18}),
      Edit1(*this, {8, 35, 150, 21}, L"Edit1"), Timer1(100, true),
      Edit2(*this, {8, 8, 150, 21}, L"Edit2")
{
    Timer1.OnTimer = [this](TObject *sender) { Timer1Timer(sender); };
    OnCreate = [this](TObject *sender) { FormCreate(sender); };
    // A script that is not elevated may still ask an elevated monitor its read-only question:
    // Windows drops registered messages sent from a lower integrity level unless let through.
    if (const UINT lastLook = RegisterWindowMessageW(pimbrel::kLastLookMessage))
        ChangeWindowMessageFilterEx(Handle(), lastLook, MSGFLT_ALLOW, nullptr);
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

pimbrel::LastLook TForm2::LastLookAnswer() const
{
    return {lastLook_, lastVerdict_, lookUnderWay_};
}

std::vector<pimbrel::LookRecord> TForm2::KeptRecords() const
{
    std::vector<pimbrel::LookRecord> records;
    const size_t count = std::min(looksKept_, recent_.size());
    for (size_t i = looksKept_ - count; i < looksKept_; ++i)
        records.push_back(recent_[i % recent_.size()]);
    return records;
}

std::span<const unsigned char> TForm2::ServedRecords()
{
    // The ring's older part runs from the next slot to be written to its end, once it is full.
    const std::span<const pimbrel::LookRecord> ring(recent_);
    const size_t next = looksKept_ % ring.size();
    if (looksKept_ < ring.size())
        return pimbrel::WriteRecords({}, ring.first(next), served_);
    return pimbrel::WriteRecords(ring.subspan(next), ring.first(next), served_);
}

LRESULT TForm2::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const UINT lastLookMessage = RegisterWindowMessageW(pimbrel::kLastLookMessage);
    static const UINT recentLooksMessage = RegisterWindowMessageW(pimbrel::kRecentLooksMessage);
    if (message == lastLookMessage && lastLookMessage != 0)
        return static_cast<LRESULT>(pimbrel::Encode(LastLookAnswer()));
    if (message == recentLooksMessage && recentLooksMessage != 0)
        return pimbrel::SendRecentLooks(hwnd, reinterpret_cast<HWND>(wParam), ServedRecords());
    return TForm::HandleMessage(hwnd, message, wParam, lParam);
}

void TForm2::Timer1Timer(TObject *)
{
    // A look waits for the CAD program's answer to its text messages, and meanwhile answers the
    // messages sent to this window, kLastLookMessage too: that answer must say that the look
    // under way began before it. A look that raises is not counted and shows nothing; the status
    // line still shows the verdict of the last one counted.
    lookUnderWay_ = true;
    const ScopeExit done([this] { lookUnderWay_ = false; });
    Seen seen;
    Look(seen);
    Show(seen);
    pimbrel::LookRecord &record = seen.record;
    record.ended[pimbrel::kShow] = pimbrel::Counter();
    record.answeredLate = AnsweredLate(record);
    lastLook_ = pimbrel::NextLook(lastLook_);
    lastVerdict_ = pimbrel::ForScripts(record);
    record.number = lastLook_;
    recent_[looksKept_++ % recent_.size()] = record;
}

bool TForm2::AnsweredLate(const pimbrel::LookRecord &r) const
{
    // The input window's own answers, where the look got both in time.
    const auto answerMs = [](const pimbrel::LookRecord &look) {
        return look.answered && look.atFirst == look.input
                   ? pimbrel::CounterMs(pimbrel::Spent(look, pimbrel::kCornerText))
                   : -1.0;
    };
    const double ms = answerMs(r);
    double least = ms; // the first look answered has nothing to be late against
    for (size_t i = 0; i < std::min(looksKept_, recent_.size()); ++i)
        if (const double kept = answerMs(recent_[i]); kept >= 0)
            least = std::min(least, kept);
    return ms >= 0 && ms > least + pimbrel::kLateAnswerMs;
}

namespace
{

// Why the input window reads as not enabled: the last of the searched windows that is still there
// names what is missing after it, and of an input window that is there, whether it is disabled
// itself or its top-level window is.
pimbrel::Reason NotEnabled(const pimbrel::LookRecord &r)
{
    using pimbrel::Reason;
    if (IsWindow(r.input))
        return IsWindowEnabled(r.input) ? Reason::TopLevelDisabled : Reason::Disabled;
    if (IsWindow(r.command))
        return Reason::NoInputWindow;
    if (IsWindow(r.main))
        return Reason::NoCommandWindow;
    return Reason::NoCadWindow;
}

bool SameProcess(HWND a, HWND b)
{
    DWORD pa = 0, pb = 0;
    GetWindowThreadProcessId(a, &pa);
    GetWindowThreadProcessId(b, &pb);
    return pa != 0 && pa == pb;
}

} // namespace

void TForm2::Look(Seen &seen)
{
    using pimbrel::Reason;
    using pimbrel::Verdict;
    pimbrel::LookRecord &r = seen.record;
    const auto mark = [&r](pimbrel::Step step) { r.ended[step] = pimbrel::Counter(); };
    const auto decide = [&r](Verdict verdict, Reason reason) {
        r.verdict = verdict;
        r.reason = reason;
    };
    const auto decideBeforePoints = [&](Verdict verdict, Reason reason) {
        mark(pimbrel::kChecks);
        decide(verdict, reason);
    };
    r.began = pimbrel::Counter();
    GetZelkMainWinHandle();
    GetZelkCommandWinHandle();
    r.main = ZelkMainWinHandle;
    r.command = ZelkCommandWinHandle;
    r.input = ZelkInputWinHandle;
    mark(pimbrel::kSearches);
    // A modal dialog (a file dialog, a message box) disables its owner, the CAD main window, and
    // takes every key while the command line itself stays enabled, and uncovered where the dialog
    // does not lie over it.
    r.root = GetAncestor(r.input, GA_ROOT);
    r.enabled = IsWindowEnabled(r.input) && IsWindowEnabled(r.root); // false for a stale handle
    if (!r.enabled)
        return decideBeforePoints(Verdict::None, NotEnabled(r));
    // A program the system calls hung cannot take a command. On Windows, once the user clicks
    // or types into it, a ghost window of another process takes its place on the screen, so
    // the probe points would fall on the ghost and read as covered for the rest of the hang.
    r.hung = IsHungAppWindow(r.root);
    if (r.hung)
        return decideBeforePoints(Verdict::BusyNoAnswer, Reason::Hung);
    // From here on the input window's rectangle and the probe points speak the window's own
    // coordinates, and the strip is copied as the window drew it, also where the system draws it
    // stretched on a scaled display; the thread's own awareness comes back on every way out.
    const DpiCalls dpi = Dpi();
    const WindowPixels own(r.input, r.root, dpi);
    const ThreadDpiScope ownCoordinates(own.Context(), dpi);
    r.dpiCalls = dpi.Supported();
    r.awareness = own.Awareness();
    r.stretched = own.Stretched();
    // Measured in an awareness other than the one asked for, the rectangle and the points would
    // be mapped by a wrong factor: nothing read from there can be trusted. Where the calls are
    // missing, a system that scales this thread's coordinates gives the same mix: the rectangle
    // scaled down, the copy in physical pixels.
    r.measured = own.Measured() && !ownCoordinates.Failed();
    if (!r.measured)
        return decideBeforePoints(Verdict::None, Reason::NotMeasurable);
    if (!dpi.Supported() && CoordinatesScaled(DisplayMode()))
        return decideBeforePoints(Verdict::None, Reason::CoordinatesScaled);
    GetWindowRect(r.input, &r.rect);
    r.atFirst = WindowFromPoint(FirstProbe(r.rect));
    r.atSecond = WindowFromPoint(SecondProbe(r.rect));
    mark(pimbrel::kChecks);

    seen.cornerText = GetWindowString(r.atFirst);
    mark(pimbrel::kCornerText);
    r.answered = seen.cornerText.has_value();
    // What a look shows where the pixels it would copy are not the line's: nothing, but a program
    // that did not answer cannot take a command, whatever is over its line. On Windows the ghost
    // window comes over a program the moment the system calls it hung.
    const Verdict notTheLine = r.answered ? Verdict::None : Verdict::BusyNoAnswer;
    // Of another program's window the record keeps no text: only the CAD program's own.
    r.cornerIsCad = r.atFirst == r.input || SameProcess(r.atFirst, r.input);
    if (seen.cornerText)
    {
        r.cornerLength = static_cast<std::uint32_t>(seen.cornerText->size());
        if (r.cornerIsCad)
            seen.cornerText->copy(r.corner, pimbrel::kCornerKept);
    }
    if (r.atFirst != r.input) // covered, or the point falls on another window
        return decide(Verdict::None, Reason::CoveredFirst);
    if (r.atSecond != r.input)
        return decide(Verdict::None, Reason::CoveredSecond);
    // A desktop that is not on the screen (locked, a secure desktop, a disconnected session) still
    // answers, and its copy may succeed with black pixels: a uniform strip.
    r.view = desktop_.Check();
    if (r.view != DesktopView::OnView)
    {
        mark(pimbrel::kCapture);
        return decide(Verdict::None, Reason::NotOnView);
    }
    // Where the system draws windows straight to the screen, a window that closed over the line
    // leaves its pixels there until the CAD program redraws what it uncovered: a busy program
    // does so only after it answers. Those pixels are not the line.
    r.redrawDue = GetUpdateRect(r.input, nullptr, FALSE);
    if (r.redrawDue)
    {
        mark(pimbrel::kCapture);
        return decide(notTheLine, Reason::RedrawDue);
    }

    seen.strip = NewCaptureBitmap();
    TBitmap &bmp = *seen.strip;
    bmp.SetWidth(kStripWidth);
    bmp.SetHeight(kStripHeight);
    bmp.SetPixelFormat(pf24bit);
    const POINT at{r.rect.left + kStripLeft, r.rect.bottom - kStripRise};
    r.strip = {at.x, at.y, at.x + bmp.Width(), at.y + bmp.Height()};
    const POINT first = own.Physical(at);
    const POINT last = own.Physical({r.strip.right - 1, r.strip.bottom - 1});
    r.stripPhysical = {first.x, first.y, last.x + 1, last.y + 1};
    // A strip that cannot be copied (partly off the monitors or in a gap between them, no display
    // context) shows nothing, as when covered: blank pixels would pass for a uniform strip.
    r.copy = CaptureWindowPixels(own, at.x, at.y, bmp.Width(), bmp.Height(), bmp);
    // The points were read before the look waited for the corner text: a window that came over
    // the line since (a tooltip, a completion list, a dialog opening), or the line moved, would be
    // copied as the line.
    if (r.copy == CopyResult::Copied)
    {
        GetWindowRect(r.input, &r.rectAfter);
        r.atFirstAfter = WindowFromPoint(FirstProbe(r.rect));
        r.atSecondAfter = WindowFromPoint(SecondProbe(r.rect));
        r.redrawDueAfter = GetUpdateRect(r.input, nullptr, FALSE);
    }
    mark(pimbrel::kCapture);
    if (r.copy != CopyResult::Copied)
        return decide(Verdict::None, r.copy == CopyResult::OffMonitors ? Reason::StripOffMonitors
                                                                       : Reason::NoCopy);
    if (!EqualRect(&r.rectAfter, &r.rect) || r.atFirstAfter != r.input ||
        r.atSecondAfter != r.input)
        return decide(notTheLine, Reason::CoveredDuring);
    if (r.redrawDueAfter)
        return decide(notTheLine, Reason::RedrawDue);
    for (int i = 0; i < kStripHeight; ++i)
        std::copy_n(bmp.ScanLine(i), sizeof r.pixels[i], r.pixels[i]);
    const ByteAt differs = FirstDifferingByte(
        [&](int i) { return static_cast<const BYTE *>(r.pixels[i]); }, kStripWidth, kStripHeight);
    r.reference = r.pixels[0][0];
    if (differs.line >= 0)
    {
        r.differsLine = static_cast<std::int16_t>(differs.line);
        r.differsByte = static_cast<std::int16_t>(differs.byte);
        r.differsValue = r.pixels[differs.line][differs.byte];
    }
    mark(pimbrel::kByteTest);
    // An input window that does not answer belongs to a program that cannot take a command,
    // whatever its pixels show. A script must not take this BUSY for its command's response on
    // the screen: the response may be drawn only after the program answers again.
    if (!r.answered)
        return decide(Verdict::BusyNoAnswer, Reason::NoAnswer);
    decide(differs.line < 0 ? Verdict::Ready : Verdict::Busy,
           differs.line < 0 ? Reason::Uniform : Reason::Differs);
}

void TForm2::Show(const Seen &seen)
{
    const pimbrel::LookRecord &r = seen.record;
    // The corner line shows the answer of the window at the first probe point once the look has
    // asked it; a program the system calls hung is not asked.
    if (r.reason == pimbrel::Reason::Hung)
        Edit2.SetText(kNoAnswerText);
    else
        Edit2.SetText(r.ended[pimbrel::kCornerText] ? seen.cornerText.value_or(kNoAnswerText)
                                                    : L"");
    if (pimbrel::StripShown(r))
        Image1.AssignPicture(*seen.strip);
    else
        Image1.ClearPicture();
    // An empty status line keeps the colour of the last verdict.
    if (r.verdict == pimbrel::Verdict::Ready)
    {
        Edit1.SetText(L"READY");
        Edit1.SetFontColor(clBlue);
    }
    else if (pimbrel::IsBusy(r.verdict))
    {
        Edit1.SetText(L"BUSY");
        Edit1.SetFontColor(clRed);
    }
    else
        Edit1.SetText(L"");
}
