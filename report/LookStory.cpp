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

// The CAD main window's title prefixes as the searches take them, quoted: "A" or "B".
std::wstring TitlePrefixes()
{
    std::wstring text;
    for (const std::wstring_view prefix : kCadTitlePrefixes)
        text += (text.empty() ? L"" : L" or ") + Quoted(prefix);
    return text;
}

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
    return L"unknown";
}

// The look's reason in the closed list's words, with what the record knows of it.
std::wstring ReasonText(const LookRecord &r, DWORD cadProcess)
{
    std::wstring why;
    switch (r.reason)
    {
    case Reason::NoCadWindow:
        why = L"no top-level window of class " + Quoted(kCadMainClass) + L" whose title begins " +
              TitlePrefixes() + L" (is the CAD program running?)";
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
    case Reason::CoveredFirst:
        why =
            PointText({r.rect.left, r.rect.top}) + L" lies on " + WindowText(r.atFirst, cadProcess);
        break;
    case Reason::CoveredSecond:
        why = PointText({r.rect.left + kSecondProbeX, r.rect.bottom - 1}) + L" lies on " +
              WindowText(r.atSecond, cadProcess);
        break;
    case Reason::StripOffMonitors:
        why = L"the strip " + RectText(r.stripPhysical) + L" does not lie wholly on the monitors";
        break;
    case Reason::NoCopy:
        why = CopyText(r.copy);
        break;
    case Reason::NoAnswer:
        why = L"the input window did not answer its text within " +
              std::to_wstring(kAnswerTimeoutMs) + L" ms: its program is busy";
        break;
    case Reason::Uniform:
        why = L"every examined byte equals the reference byte " + Hex(r.reference);
        break;
    case Reason::Differs:
        why = Format(L"byte %d of line %d differs: ", r.differsByte, r.differsLine) +
              Hex(r.differsValue) + L" against the reference byte " + Hex(r.reference);
        break;
    }
    return std::wstring(pimbrel::ReasonName(r.reason)) + L": " + why;
}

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

// The verdict as a script reads it from the monitor, which tells the two BUSYs apart.
std::wstring ScriptVerdict(pimbrel::Verdict verdict)
{
    switch (verdict)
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
    return std::to_wstring(static_cast<unsigned>(verdict));
}

// The corner-text line as the look left it, in the report's words.
std::wstring CornerText(const LookRecord &r)
{
    if (r.reason == Reason::Hung)
        return Quoted(kNoAnswerText) + L": the CAD program was not asked";
    if (!r.ended[pimbrel::kCornerText])
        return L"empty: the look did not get to the probe points";
    if (!r.answered)
        return Quoted(kNoAnswerText) + L": no answer within " + std::to_wstring(kAnswerTimeoutMs) +
               L" ms";
    if (!r.cornerIsCad)
        return Format(L"%lu characters of a window of another program (not written here)",
                      static_cast<unsigned long>(r.cornerLength));
    return TextStart(r.cornerLength, r.corner);
}

} // namespace

void WriteLook(Report &out, const LookRecord &r, DWORD cadProcess)
{
    out.Section(L"Verdict");
    out.Line(L"status line: " + std::wstring(StatusText(r.verdict)));
    out.Line(std::wstring(L"verdict for scripts (") + pimbrel::kLastLookMessage + L"): " +
             ScriptVerdict(r.verdict));
    out.Line(L"Reason: " + ReasonText(r, cadProcess));
    out.Line(L"corner-text line: " + CornerText(r));
    out.Line(L"preview shown: " + std::wstring(YesNo(r.copy == CopyResult::Copied)));

    out.Section(L"Step 1: the CAD main window (top-level, class " + Quoted(kCadMainClass) +
                L", title beginning " + TitlePrefixes() + L")");
    out.Line(L"main window: " + WindowText(r.main, cadProcess));
    out.Section(L"Step 2: the command window (text " + Quoted(kCommandWindowText) +
                L") and the input window (its second child)");
    if (!r.main)
        out.Line(L"with no main window the search looks at the top-level windows");
    out.Line(L"command window: " + WindowText(r.command, cadProcess));
    out.Line(L"input window: " + WindowText(r.input, cadProcess));

    out.Section(L"Step 3: the input window");
    if (!r.ended[pimbrel::kChecks] || !r.input)
        out.Line(L"not reached");
    else
    {
        out.Line(r.enabled ? L"enabled yes, its program called hung by the system " +
                                 std::wstring(YesNo(r.hung))
                           : L"enabled no");
        if (r.enabled && !r.hung)
        {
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
    if (r.ended[pimbrel::kCornerText])
    {
        out.Line(L"rect as the probe takes it " + RectText(r.rect));
        out.Section(L"Probe points");
        const POINT first{r.rect.left, r.rect.top};
        const POINT second{r.rect.left + kSecondProbeX, r.rect.bottom - 1};
        out.Line(L"first " + PointText(first) + L": " + WindowText(r.atFirst, cadProcess) +
                 (r.atFirst == r.input ? L" (the input window)" : L""));
        out.Line(L"second " + PointText(second) + L": " + WindowText(r.atSecond, cadProcess) +
                 (r.atSecond == r.input ? L" (the input window)" : L""));
        out.Line(L"corner text: " + CornerText(r) +
                 Format(L"; asked in %.1f ms",
                        Ms(r.ended[pimbrel::kChecks], r.ended[pimbrel::kCornerText])));
    }
    if (r.copy != CopyResult::NotTried)
    {
        out.Section(L"Strip");
        out.Line(L"place " + RectText(r.strip) + L", in physical pixels " +
                 RectText(r.stripPhysical) + L", wholly on the monitors " +
                 (r.copy == CopyResult::OffMonitors        ? L"no"
                  : r.copy == CopyResult::NoPhysicalPixels ? L"not known"
                                                           : L"yes"));
        out.Line(L"copy: " + std::wstring(CopyText(r.copy)));
        if (r.copy == CopyResult::Copied)
        {
            out.Line(L"reference byte (byte 0 of line 0) " + Hex(r.reference) +
                     Format(L"; examined: bytes 0 to %d of lines 1 to %d (the left third of each "
                            L"line)",
                            kStripWidth - 1, kStripHeight - 1));
            out.Line(r.differsLine < 0 ? L"every examined byte equals the reference byte"
                                       : Format(L"first differing byte: byte %d of line %d, ",
                                                r.differsByte, r.differsLine) +
                                             Hex(r.differsValue));
        }
    }

    out.Section(L"Step times (ms)");
    static const wchar_t *const kSteps[pimbrel::kStepCount] = {
        L"window searches", L"enabled, hung, DPI, rect, points",
        L"corner text",     L"capture",
        L"byte test",       L"controls"};
    std::wstring times;
    for (int s = 0; s < pimbrel::kStepCount; ++s)
        if (r.ended[s])
            times += (times.empty() ? L"" : L"; ") + std::wstring(kSteps[s]) +
                     Format(L" %.2f", Ms(0, pimbrel::Spent(r, s)));
    out.Line(times + Format(L"; the whole look %.2f", Ms(r.began, r.ended[pimbrel::kShow])));
}
