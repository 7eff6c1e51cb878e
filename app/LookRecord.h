// One look's record: what each step on the look's road found, the verdict and the one reason for
// it. The look fills it and the monitor window is drawn from it; the monitor keeps the records of
// its last few seconds for the report program (RecentLooksMessage.h), and the benchmark times the
// steps from it. Plain data of fixed size, so that it crosses to another process as it stands.
#pragma once

#include "scripting/LastLookMessage.h"
#include "app/Strip.h"
#include "host/DesktopView.h"
#include "host/ZelkCtrl2015.h"

#include <windows.h>

#include <cstdint>
#include <type_traits>

namespace pimbrel
{

// The clock of the records: QueryPerformanceCounter's, the same in every process of the system.
inline std::int64_t Counter()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Why a look ended with its verdict: the first of these that its road met.
enum class Reason : std::uint8_t
{
    NoCadWindow,       // no CAD main window found, or it is gone
    NoCommandWindow,   // a main window but no command window in it
    NoInputWindow,     // a command window without the second child
    Disabled,          // the input window is disabled
    TopLevelDisabled,  // its top-level window is disabled: a dialog of the CAD program takes input
    Hung,              // the system calls the CAD program hung
    NotMeasurable,     // the input window cannot be measured in its own DPI awareness
    CoordinatesScaled, // no DPI calls, and the system scales this program's coordinates
    CoveredFirst,      // another window at the first probe point
    CoveredSecond,     // another window at the second probe point
    NotOnView,         // this desktop is not on the screen (LookRecord::view says why)
    RedrawDue,         // the CAD program had yet to redraw a part of the line, before or after
    StripOffMonitors,  // the strip does not lie wholly on the monitors
    NoCopy,            // the strip could not be copied (LookRecord::copy says why)
    CoveredDuring,     // the rectangle or a probe point's window changed before the copy ended
    NoAnswer,          // the input window did not answer the text message in time
    Uniform,           // every examined byte equals the reference byte
    Differs,           // an examined byte differs from the reference byte
};

// The closed list's names, as the report and the tests give them.
constexpr const wchar_t *ReasonName(Reason reason)
{
    switch (reason)
    {
    case Reason::NoCadWindow:
        return L"no CAD window";
    case Reason::NoCommandWindow:
        return L"no command window";
    case Reason::NoInputWindow:
        return L"no input window";
    case Reason::Disabled:
        return L"disabled";
    case Reason::TopLevelDisabled:
        return L"its top-level window disabled";
    case Reason::Hung:
        return L"hung";
    case Reason::NotMeasurable:
        return L"not measurable in its DPI awareness";
    case Reason::CoordinatesScaled:
        return L"coordinates scaled without the DPI calls";
    case Reason::CoveredFirst:
        return L"covered at the first probe point";
    case Reason::CoveredSecond:
        return L"covered at the second probe point";
    case Reason::NotOnView:
        return L"the desktop is not on view: locked, a secure desktop, or a disconnected session";
    case Reason::RedrawDue:
        return L"a part of the line not yet redrawn";
    case Reason::StripOffMonitors:
        return L"strip not wholly on the monitors";
    case Reason::NoCopy:
        return L"no copy";
    case Reason::CoveredDuring:
        return L"covered during the look";
    case Reason::NoAnswer:
        return L"no answer to the text message";
    case Reason::Uniform:
        return L"uniform";
    case Reason::Differs:
        return L"first differing byte";
    }
    return L"unknown";
}

// The steps of a look, in the order it makes them.
enum Step : std::uint8_t
{
    kSearches,   // the main and command window searches
    kChecks,     // enabled, hung, DPI awareness, rectangle, the two probe points
    kCornerText, // the two text messages
    kCapture,    // on view, redraw due, the copy, then the rectangle, points and redraw due again
    kByteTest,   // the examined bytes
    kShow,       // the three controls
    kStepCount
};

// Characters of the corner text a record keeps, and only where that window is the CAD program's.
inline constexpr int kCornerKept = 40;

// The record's layout and meaning: raised with every change of a field's place, width or values
// (a new reason or verdict too), so that a program of one version never reads another's records
// with its own meaning, even where the size is the same. 1 was the first, told by its size alone;
// 2 has verdict 3; 3 the top-level window, the desktop's view and the second reading; 4 has
// answeredLate; 5 the line's redraw due.
inline constexpr std::uint32_t kLookRecordVersion = 5;

struct LookRecord
{
    std::uint32_t number = 0; // as kLastLookMessage counts the looks
    Verdict verdict = Verdict::None;
    Reason reason = Reason::NoCadWindow;

    // QueryPerformanceCounter when the look began and when each step ended (0: not reached).
    std::int64_t began = 0;
    std::int64_t ended[kStepCount] = {};

    HWND main = nullptr; // the handles the searches left, found by this look or kept from earlier
    HWND command = nullptr;
    HWND input = nullptr;
    HWND root = nullptr;  // the input window's top-level window
    bool enabled = false; // the input window and its top-level window
    bool hung = false;

    bool dpiCalls = false;                          // the system has the DPI calls
    std::int32_t awareness = DPI_AWARENESS_INVALID; // the input window's; INVALID if unknown
    bool measured = false;                          // its rectangle was read in its own awareness
    bool stretched = false;                         // the system draws it stretched
    RECT rect{};                                    // the input window, in its own coordinates
    HWND atFirst = nullptr;                         // the windows at the two probe points
    HWND atSecond = nullptr;
    DesktopView view = DesktopView::NotTried;
    // The input window had an update region just before the copy, and just after it: the screen
    // shows there what was there before, such as a window that closed over the line.
    bool redrawDue = false;
    bool redrawDueAfter = false;

    bool answered = false; // the corner window answered its text in time
    // The CAD program answered kLateAnswerMs later than its least time over the kept looks: the
    // look waited through a pause, and may have copied the line from before it.
    bool answeredLate = false;
    bool cornerIsCad = false;             // the corner window belongs to the CAD program's process
    std::uint32_t cornerLength = 0;       // its text's length
    wchar_t corner[kCornerKept + 1] = {}; // its first characters, only when cornerIsCad

    RECT strip{};         // the strip, in the input window's own coordinates
    RECT stripPhysical{}; // the same in physical pixels
    CopyResult copy = CopyResult::NotTried;
    RECT rectAfter{};            // read again once the strip is copied: the input window,
    HWND atFirstAfter = nullptr; // and the windows at the two probe points of rect
    HWND atSecondAfter = nullptr;
    std::uint8_t reference = 0;    // byte 0 of scan line 0
    std::int16_t differsLine = -1; // the first examined byte that differs: its line,
    std::int16_t differsByte = -1; // its place in the line
    std::uint8_t differsValue = 0; // and its value
    BYTE pixels[kStripHeight][kStripWidth * 3] = {}; // the copied strip, top row first
};
// It crosses to other processes as it stands: every field of a fixed width in the one ABI that
// both sides are built for (64-bit Windows), and read back only once checked (RecordBytes.h).
static_assert(std::is_trivially_copyable_v<LookRecord> && std::is_standard_layout_v<LookRecord>);
static_assert(sizeof(bool) == 1 && sizeof(HWND) == 8 && sizeof(wchar_t) == 2);

// The verdict scripts are told (kLastLookMessage): a look answered late says nothing of the
// screen, as one not answered at all.
inline Verdict ForScripts(const LookRecord &r)
{
    return r.answeredLate && (r.verdict == Verdict::Ready || r.verdict == Verdict::Busy)
               ? Verdict::BusyNoAnswer
               : r.verdict;
}

// Counter ticks in milliseconds.
inline double CounterMs(std::int64_t ticks)
{
    static const double perMs = [] {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    return static_cast<double>(ticks) / perMs;
}

// Whether the monitor shows the copied strip: only where it was copied from the command line left
// uncovered all along. A strip copied while a window came over the line may hold that window.
inline bool StripShown(const LookRecord &r)
{
    return r.copy == CopyResult::Copied && r.reason != Reason::CoveredDuring &&
           r.reason != Reason::RedrawDue;
}

// How long a step took, in counter ticks: from the end of the last step before it that the look
// reached, or from its start; 0 for a step it did not reach.
inline std::int64_t Spent(const LookRecord &r, int step)
{
    if (r.ended[step] == 0)
        return 0;
    std::int64_t from = r.began;
    for (int s = 0; s < step; ++s)
        if (r.ended[s] != 0)
            from = r.ended[s];
    return r.ended[step] - from;
}

} // namespace pimbrel
