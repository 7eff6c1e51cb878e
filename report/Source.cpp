// Finding the look to write: the running monitor's last record before the report, or our own.
#include "report/Source.h"

#include "app/PimbrelUnit.h"
#include "app/RecentLooksMessage.h"
#include "report/Clock.h"
#include "report/Format.h"
#include "report/WindowText.h"
#include "scripting/FreshReady.h"
#include "win32/ExceptionText.h"

#include <windows.h>

#include <exception>
#include <vector>

using pimbrel::LookRecord;

// Gets the look for a report from one of two places, as a Source whose look is empty on failure
// and whose said tells how it went. LookOfTheRunningMonitor finds the monitor's window, asks it
// for its records and picks one by time. LookOfOurOwn runs one timer tick of a form in this
// process and puts the why it is given before its own words. Failure reasons end without a full
// stop, which suits the colon that follows why there.
Source LookOfTheRunningMonitor(std::int64_t startedAt)
{
    const pimbrel::FoundMonitor found = pimbrel::FindMonitor();
    const HWND monitor = found.window;
    if (!monitor)
        return {std::nullopt, found.zeroSeen
                                  ? L"No monitor answers: a window of its class and caption runs "
                                    L"but does not know its message (an older Pimbrel, one that "
                                    L"has just started, or another program's window)"
                                  : L"No monitor is running"};
    const std::wstring which =
        L"window " + HandleText(monitor) + L", " + ProcessText(ProcessIdOf(monitor));
    const pimbrel::AskedRecords answer = pimbrel::AskRecentLooks(monitor);
    const std::wstring from = L"The running monitor (" + which + L") ";
    using Outcome = pimbrel::AskedRecords::Outcome;
    // Records alone goes on to the search below; each other outcome listed returns its reason with
    // no look. There is no default, so a new Outcome without a case here would fall through to
    // that search.
    switch (answer.outcome)
    {
    case Outcome::Records:
        break;
    case Outcome::NoAnswer:
        // Dividing by 1000.0 keeps the fraction: 1500 ms would read as 1.5 s.
        return {std::nullopt,
                from + Format(L"did not answer within %g s", pimbrel::kAskTimeoutMs / 1000.0)};
    case Outcome::QuestionRefused:
        return {std::nullopt, from + L"runs at a higher integrity level than this report (as "
                                     L"administrator, say): Windows keeps the question from it"};
    case Outcome::AnswerRefused:
        return {std::nullopt, from + L"sent its records, but Windows kept them from this report, "
                                     L"which runs at a higher integrity level (as administrator, "
                                     L"say): run the report as the monitor's user"};
    case Outcome::NotSent:
        return {std::nullopt, from + L"answered but sent no records: a Pimbrel older than this "
                                     L"report, or a window of that name that is not Pimbrel's"};
    case Outcome::OtherVersion:
        return {std::nullopt,
                from + Format(L"is of another version: its records are of version "
                              L"%lu, this report reads version %lu",
                              static_cast<unsigned long>(answer.version),
                              static_cast<unsigned long>(pimbrel::kLookRecordVersion))};
    case Outcome::Malformed:
        return {std::nullopt, from + L"sent records that no Pimbrel of this version writes (" +
                                  answer.field + L")"};
    }
    const std::vector<LookRecord> &records = answer.records;
    // Searched from the back, which relies on the records standing oldest first. With looks ended
    // at 100, 200 and 300 and startedAt 250, the one ended at 200 is taken; one ended exactly at
    // startedAt is passed over.
    for (auto r = records.rbegin(); r != records.rend(); ++r)
        if (r->ended[pimbrel::kShow] < startedAt)
            return {*r, Format(L"The look is the running monitor's own record of its look %lu, "
                               L"which ended %.0f ms before this report started (the monitor: ",
                               static_cast<unsigned long>(r->number),
                               Ms(r->ended[pimbrel::kShow], startedAt)) +
                            which + L")."};
    return {std::nullopt, from + L"had finished no look before this report started"};
}

Source LookOfOurOwn(const std::wstring &why, Report &out)
{
    // Scripts find the running monitor by its class and caption, hidden windows too: this one's
    // caption is another from the start.
    TForm2 form(L"PimbrelReport");
    // Stopped first, so that the look comes from the direct call below and not from a tick of the
    // timer.
    form.Timer1.SetEnabled(false);
    try
    {
        form.Timer1Timer(&form);
    }
    catch (const std::exception &e)
    {
        out.Line(L"The report's own look raised an error: " + ExceptionText(e));
        return {std::nullopt, why + L": the report made a look of its own, which failed."};
    }
    // The record is copied into the Source before form is destroyed; back() needs at least one
    // record kept.
    return {form.KeptRecords().back(),
            why + L": the look is one the report made of its own, with the monitor's code."};
}
