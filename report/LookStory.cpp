// One record told in the report's words: the verdict, the reason, then each step the look took.
#include "report/LookStory.h"

#include "app/PimbrelUnit.h"
#include "app/Strip.h"
#include "host/ZelkCtrl2015.h"
#include "report/Clock.h"
#include "report/Format.h"
#include "report/WindowText.h"

#include <string>
#include <string_view>

namespace
{

using pimbrel::LookRecord;
using pimbrel::Reason;

// The second probe point of the input window's rectangle, as the look takes it; in 64 bits, as a
// record may come from another process.
std::wstring SecondPointText(const RECT &r)
{
    // A RECT's bottom edge lies just outside it, so the last row inside is bottom - 1: a bottom of
    // 700 gives y 699.
    return PointText(std::int64_t{r.left} + kSecondProbeX, std::int64_t{r.bottom} - 1);
}

// The CAD main window's title prefixes as the searches take them, quoted: "A" or "B".
std::wstring TitlePrefixes()
{
    std::wstring text;
    // The separator goes in front of each prefix but the first, so a single prefix stands without
    // one.
    for (const std::wstring_view prefix : kCadTitlePrefixes)
        text += (text.empty() ? L"" : L" or ") + Quoted(prefix);
    return text;
}

// Takes the plain number the record holds, so a value outside the three named ones,
// DPI_AWARENESS_INVALID (-1) among them, still gets words.
const wchar_t *AwarenessName(std::int32_t a)
{
    switch (a)
    {
    case DPI_AWARENESS_UNAWARE:
        return L"no DPI awareness";
    case DPI_AWARENESS_SYSTEM_AWARE:
        return L"system DPI aware";
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        return L"per-monitor DPI aware";
    default:
        return L"unknown (the window is gone)";
    }
}

// Serves both the reason line, for NoCopy, and the strip's "copy:" line, so the words must read
// well after either.
const wchar_t *CopyText(CopyResult copy)
{
    switch (copy)
    {
    case CopyResult::NotTried:
        return L"not tried";
    case CopyResult::Copied:
        return L"copied";
    case CopyResult::NoPhysicalPixels:
        return L"none: this thread could not be given physical pixels";
    case CopyResult::OffMonitors:
        return L"none: the strip does not lie wholly on the monitors";
    case CopyResult::NoDisplayDc:
        return L"none: no device context of the screen";
    case CopyResult::Failed:
        return L"none: the copy from the screen failed";
    }
    // Reached only by a number that is none of the cases above, which a record from another
    // process could hold.
    return L"unknown";
}

// The texts begin with yes, no or "not checked" because both callers put them straight after the
// words "on view".
const wchar_t *ViewText(DesktopView view)
{
    switch (view)
    {
    case DesktopView::NotTried:
        return L"not checked";
    case DesktopView::OnView:
        return L"yes";
    case DesktopView::NoInputDesktop:
        return L"no: this program cannot open the desktop that takes the input (the workstation "
               L"locked, or a secure desktop: a UAC prompt, a secure screen saver)";
    case DesktopView::OtherDesktop:
        return L"no: another desktop than this program's takes the input";
    case DesktopView::SessionNotShown:
        return L"no: this session is connected to no screen (disconnected, or another user "
               L"switched in)";
    }
    // As in CopyText, for a number that matches no case.
    return L"unknown";
}

// What had changed by the end of the copy, of what the look read before it waited.
std::wstring ChangedText(const LookRecord &r, DWORD cadProcess)
{
    // Stays empty when nothing changed; WriteLook takes an empty text to mean that the second
    // reading agreed with the first.
    std::wstring changed;
    const auto add = [&changed](const std::wstring &what) {
        changed += (changed.empty() ? L"" : L"; ") + what;
    };
    // Both rects are given, the later one first, so that a reader can see how far the window moved
    // or how its size changed.
    if (!EqualRect(&r.rectAfter, &r.rect))
        add(L"the input window lay at " + RectText(r.rectAfter) + L", not " + RectText(r.rect));
    // Compared with the input window, not with what the first reading found at the point: what
    // counts is whether the input window still lay there when the copy was done.
    if (r.atFirstAfter != r.input)
        add(L"the first point lay on " + WindowText(r.atFirstAfter, cadProcess));
    if (r.atSecondAfter != r.input)
        add(L"the second point lay on " + WindowText(r.atSecondAfter, cadProcess));
    return changed;
}

// The look's reason in the closed list's words, with what the record knows of it; `changed` is
// what the second reading found changed (ChangedText).
std::wstring ReasonText(const LookRecord &r, DWORD cadProcess, const std::wstring &changed)
{
    // Each case fills this in. A reason that matches none would leave it empty, and the line would
    // end after the reason's name and the colon.
    std::wstring why;
    switch (r.reason)
    {
    // The searches can fail with a handle still in r.main, one kept from an earlier look. That
    // handle chooses between "has closed" and "is it running?".
    case Reason::NoCadWindow:
        why = L"no top-level window of class " + Quoted(kCadMainClass) + L" whose title begins " +
              TitlePrefixes() +
              (r.main ? L" (the CAD program has closed: the monitor keeps the windows it found "
                        L"last, and they are gone)"
                      : L" (is the CAD program running?)");
        break;
    case Reason::NoCommandWindow:
        why = L"no window with the text " + Quoted(kCommandWindowText) + L" in the CAD main window";
        break;
    case Reason::NoInputWindow:
        why = L"the command window has no second child";
        break;
    case Reason::Disabled:
        why = L"the input window is disabled: the CAD program takes no command now";
        break;
    case Reason::TopLevelDisabled:
        why = L"the input window is enabled, but its top-level window " +
              WindowText(r.root, cadProcess) +
              L" is not: a dialog of the CAD program (a file dialog, a message box) takes the keys";
        break;
    case Reason::Hung:
        why = L"the CAD program is not responding (the system calls it hung)";
        break;
    case Reason::NotMeasurable:
        why = L"the input window could not be measured in its own DPI awareness";
        break;
    case Reason::CoordinatesScaled:
        why = L"this Windows has no DPI calls and gives this program coordinates scaled from the "
              L"screen's physical pixels: the strip cannot be placed";
        break;
    // The point is worked out again from the rect, and must stay the same corner that WriteLook
    // prints as the first probe point.
    case Reason::CoveredFirst:
        why = PointText(r.rect.left, r.rect.top) + L" lies on " + WindowText(r.atFirst, cadProcess);
        break;
    case Reason::CoveredSecond:
        why = SecondPointText(r.rect) + L" lies on " + WindowText(r.atSecond, cadProcess);
        break;
    case Reason::NotOnView:
        why = L"on view " + std::wstring(ViewText(r.view));
        break;
    // One reason covers two moments: redrawDue set means the update region was seen before the
    // copy, and clear means it was seen after it.
    case Reason::RedrawDue:
        why = std::wstring(r.redrawDue ? L"just before the copy" : L"just after the copy") +
              L", the input window had an update region: a part the CAD program had yet to "
              L"redraw, which the screen shows as it was before";
        break;
    case Reason::StripOffMonitors:
        why = L"the strip " + RectText(r.stripPhysical) + L" does not lie wholly on the monitors";
        break;
    case Reason::NoCopy:
        why = CopyText(r.copy);
        break;
    // Needs the caller's text of changes. WriteLook makes one only for a look whose copy
    // succeeded; with an empty text this sentence would stop after "copy".
    case Reason::CoveredDuring:
        why = L"by the end of the copy " + changed;
        break;
    case Reason::NoAnswer:
        why = L"the input window did not answer its text within " +
              std::to_wstring(kAnswerTimeoutMs) + L" ms: its program is busy";
        break;
    case Reason::Uniform:
        why = L"every examined byte equals the reference byte " + Hex(r.reference);
        break;
    // The line and byte are numbers within the strip, counted from 0 as in the strip's section, so
    // the place can be found in the picture.
    case Reason::Differs:
        why = Format(L"byte %d of line %d differs: ", r.differsByte, r.differsLine) +
              Hex(r.differsValue) + L" against the reference byte " + Hex(r.reference);
        break;
    }
    // The reason's name comes first and the explanation follows, so looks with the same reason
    // begin alike whatever their details.
    return std::wstring(pimbrel::ReasonName(r.reason)) + L": " + why;
}

// Both kinds of BUSY give the same word here, as on the status line; ScriptVerdict is where they
// are told apart.
const wchar_t *StatusText(pimbrel::Verdict verdict)
{
    switch (verdict)
    {
    case pimbrel::Verdict::Ready:
        return L"READY";
    case pimbrel::Verdict::Busy:
    case pimbrel::Verdict::BusyNoAnswer:
        return L"BUSY";
    default:
        return L"(empty: no verdict)";
    }
}

// The verdict as a script reads it from the monitor, which tells the two BUSYs apart and a look
// the CAD program answered late.
std::wstring ScriptVerdict(const LookRecord &r)
{
    // Must come before the switch: a late answer can also give BusyNoAnswer, and the words for it
    // below would say that no answer came at all.
    if (r.answeredLate && pimbrel::ForScripts(r) == pimbrel::Verdict::BusyNoAnswer)
        return L"3, nothing of the screen: the CAD program answered late, after a pause";
    // Goes by ForScripts and not by the record's own verdict, so this line can differ from the
    // status line printed above it.
    switch (pimbrel::ForScripts(r))
    {
    case pimbrel::Verdict::None:
        return L"0, none";
    case pimbrel::Verdict::Ready:
        return L"1, READY";
    case pimbrel::Verdict::Busy:
        return L"2, BUSY read on the screen";
    case pimbrel::Verdict::BusyNoAnswer:
        return L"3, BUSY: the CAD program did not answer";
    }
    // A verdict that matches no case is printed as the record's bare number.
    return std::to_wstring(static_cast<unsigned>(r.verdict));
}

// The corner-text line as the look left it, in the report's words.
std::wstring CornerText(const LookRecord &r)
{
    // Tested first, so that a hung program is reported as not asked, whatever the other fields
    // hold; the tests below would speak of a missed step or a timeout.
    if (r.reason == Reason::Hung)
        return Quoted(kNoAnswerText) + L": the CAD program was not asked";
    // An end time of 0 marks a step the look did not finish. This has to come before the test of
    // r.answered, which would otherwise report a timeout for a question that was never put.
    if (!r.ended[pimbrel::kCornerText])
        return L"empty: the look did not get to the probe points";
    if (!r.answered)
        return Quoted(kNoAnswerText) + L": no answer within " + std::to_wstring(kAnswerTimeoutMs) +
               L" ms";
    // Only the length is told for another program's window; its characters must not get into a
    // report that the user sends on.
    if (!r.cornerIsCad)
        return Format(L"%lu characters of a window of another program (not written here)",
                      static_cast<unsigned long>(r.cornerLength));
    // Reached only when the step ended, an answer came and the window is the CAD program's, so
    // here the text itself may be shown.
    return TextStart(r.cornerLength, r.corner);
}

// A window of the searches in words: one the monitor kept from an earlier look and found gone
// at this one says so, as the reason does.
std::wstring FoundText(HWND h, bool goneAtTheLook, DWORD cadProcess)
{
    // A window known to be gone is told by its handle alone: Windows can give a closed window's
    // handle to a new one, and asking about it now could describe a stranger. A null handle goes
    // to WindowText even when the flag is set.
    return h && goneAtTheLook
               ? L"window " + HandleText(h) + L", found at an earlier look and gone at this one"
               : WindowText(h, cadProcess);
}

} // namespace

// Tells the outcome first and then the steps in the order the look took them. The record's end
// times and copy result decide which sections appear, so that fields a step never filled are not
// reported as findings. cadProcess is passed on to the texts that describe windows.
void WriteLook(Report &out, const LookRecord &r, DWORD cadProcess)
{
    // Read once, so that the reason and the strip's section name the same windows; only a copy
    // is followed by the second reading.
    const std::wstring changed =
        r.copy == CopyResult::Copied ? ChangedText(r, cadProcess) : std::wstring();
    out.Section(L"Verdict");
    out.Line(L"status line: " + std::wstring(StatusText(r.verdict)));
    out.Line(std::wstring(L"verdict for scripts (") + pimbrel::kLastLookMessage + L"): " +
             ScriptVerdict(r));
    // Gets the same text of changes as the strip's section below, so the two cannot contradict
    // each other.
    out.Line(L"Reason: " + ReasonText(r, cadProcess, changed));
    out.Line(L"corner-text line: " + CornerText(r));
    out.Line(L"preview shown: " + std::wstring(YesNo(pimbrel::StripShown(r))));

    out.Section(L"Step 1: the CAD main window (top-level, class " + Quoted(kCadMainClass) +
                L", title beginning " + TitlePrefixes() + L")");
    // The reason tells which of the kept windows the look found gone: the last one still there
    // names what is missing after it.
    const bool mainGone = r.reason == Reason::NoCadWindow;
    // Each flag takes in the one before it, as a window cannot outlast the one it was searched in.
    // For NoCommandWindow, mainGone is false while commandGone and inputGone are true, so the main
    // window is described in full and any handles kept for the other two are told as gone.
    const bool commandGone = mainGone || r.reason == Reason::NoCommandWindow;
    const bool inputGone = commandGone || r.reason == Reason::NoInputWindow;
    out.Line(L"main window: " + FoundText(r.main, mainGone, cadProcess));
    out.Section(L"Step 2: the command window (text " + Quoted(kCommandWindowText) +
                L") and the input window (its second child)");
    if (!r.main)
        out.Line(L"with no main window the search looks at the top-level windows");
    out.Line(L"command window: " + FoundText(r.command, commandGone, cadProcess));
    out.Line(L"input window: " + FoundText(r.input, inputGone, cadProcess));

    out.Section(L"Step 3: the input window");
    // Both tests are needed: the checks may not have ended, or there may have been no input window
    // to check.
    if (!r.ended[pimbrel::kChecks] || !r.input)
        out.Line(L"not reached");
    else
    {
        // r.enabled is also false when only the top-level window is disabled, so the reason must
        // be asked before saying that the input window itself is.
        out.Line(r.enabled ? L"enabled yes, its program called hung by the system " +
                                 std::wstring(YesNo(r.hung))
                 : r.reason == Reason::TopLevelDisabled
                     ? L"enabled itself, but its top-level window is not"
                     : L"enabled no");
        if (r.enabled && !r.hung)
        {
            // The awareness, stretched and measured fields have a meaning only where Windows has
            // the DPI calls; without them a line says so in their place.
            if (r.dpiCalls)
                out.Line(L"the CAD window's DPI awareness: " +
                         std::wstring(AwarenessName(r.awareness)) +
                         L"; drawn stretched by the system: " + YesNo(r.stretched) +
                         L"; measured in it: " + YesNo(r.measured));
            else
                out.Line(L"no DPI calls on this Windows (before Windows 10 1607): coordinates as "
                         L"the system gives them");
        }
    }
    // The rect and both points were read before this step ended, so its end time vouches for them
    // as well as for the corner text.
    if (r.ended[pimbrel::kCornerText])
    {
        out.Line(L"rect as the probe takes it " + RectText(r.rect));
        out.Section(L"Probe points");
        out.Line(L"first " + PointText(r.rect.left, r.rect.top) + L": " +
                 WindowText(r.atFirst, cadProcess) +
                 (r.atFirst == r.input ? L" (the input window)" : L""));
        // The note in brackets goes by the handle, so it appears only where the point lay on the
        // input window itself and not on another window of the CAD program.
        out.Line(L"second " + SecondPointText(r.rect) + L": " + WindowText(r.atSecond, cadProcess) +
                 (r.atSecond == r.input ? L" (the input window)" : L""));
        // The time runs from the end of the checks to the end of this step, so it covers all that
        // the step did, not the question alone.
        out.Line(L"corner text: " + CornerText(r) +
                 Format(L"; asked in %.1f ms",
                        Ms(r.ended[pimbrel::kChecks], r.ended[pimbrel::kCornerText])));
        if (r.view != DesktopView::NotTried)
            out.Line(L"this program's desktop on view: " + std::wstring(ViewText(r.view)));
    }
    // Any attempt opens this section, failed ones included, as the strip's place helps to explain
    // why there is no picture.
    if (r.copy != CopyResult::NotTried)
    {
        out.Section(L"Strip");
        // The copy's result also tells about the monitors. OffMonitors means the strip did not fit
        // on them; without physical pixels its place could not be compared with theirs; any other
        // result is told as a yes.
        out.Line(L"place " + RectText(r.strip) + L", in physical pixels " +
                 RectText(r.stripPhysical) + L", wholly on the monitors " +
                 (r.copy == CopyResult::OffMonitors        ? L"no"
                  : r.copy == CopyResult::NoPhysicalPixels ? L"not known"
                                                           : L"yes"));
        out.Line(L"copy: " + std::wstring(CopyText(r.copy)));
        if (r.copy == CopyResult::Copied)
        {
            // The changes are marked "not examined" because a strip copied while the window moved
            // or was covered gives no verdict from its bytes.
            out.Line(L"read again after the copy: " +
                     (changed.empty() ? L"the same rect, both points on the input window"
                                      : changed + L" (not examined)"));
        }
        // The byte test's findings are told only for a strip that is shown; for any other look the
        // reference and differing bytes are left out.
        if (pimbrel::StripShown(r))
        {
            out.Line(L"reference byte (byte 0 of line 0) " + Hex(r.reference) +
                     Format(L"; examined: bytes 0 to %d of lines 1 to %d (the left third of each "
                            L"line)",
                            kStripWidth - 1, kStripHeight - 1));
            // A negative line number means that no differing byte was found.
            out.Line(r.differsLine < 0 ? L"every examined byte equals the reference byte"
                                       : Format(L"first differing byte: byte %d of line %d, ",
                                                r.differsByte, r.differsLine) +
                                             Hex(r.differsValue));
        }
    }

    out.Section(L"Step times (ms)");
    // Indexed by step number, so the names must keep the order of the record's steps. A step added
    // without a name here would leave a null pointer, from which no string may be made below.
    static const wchar_t *const kSteps[pimbrel::kStepCount] = {
        L"window searches", L"enabled, hung, DPI, rect, points",
        L"corner text",     L"capture",
        L"byte test",       L"controls"};
    std::wstring times;
    // Steps without an end time are left out. Spent gives a length and not a moment, so it is
    // measured from 0: 25,000 ticks at 10,000,000 a second read 2.50.
    for (int s = 0; s < pimbrel::kStepCount; ++s)
        if (r.ended[s])
            times += (times.empty() ? L"" : L"; ") + std::wstring(kSteps[s]) +
                     Format(L" %.2f", Ms(0, pimbrel::Spent(r, s)));
    // The total is taken from the look's start to the end of kShow, not added up from the steps,
    // so it does not depend on which of them were listed.
    out.Line(times + Format(L"; the whole look %.2f", Ms(r.began, r.ended[pimbrel::kShow])));
}
