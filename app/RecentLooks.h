// How another process asks the running monitor for the records of its last looks: it sends the
// monitor window the registered message kRecentLooksMessage with its own window's handle as
// wParam, and the monitor answers by sending that window WM_COPYDATA whose dwData is
// kRecentLooksTag and whose data are a RecentLooksHeader, then the records it counts, oldest first
// (none before the monitor's first look has ended). The message returns the number of records the
// window took, 0 when it took none.
#pragma once

#include "app/LookRecord.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace pimbrel
{

inline constexpr wchar_t kRecentLooksMessage[] = L"Pimbrel.RecentLooks";

inline constexpr ULONG_PTR kRecentLooksTag = 0x50524C53u; // "PRLS"

// Before the records: what they are, so that an asker of another version can say so.
struct RecentLooksHeader
{
    std::uint32_t version = kLookRecordVersion;
    std::uint32_t recordSize = sizeof(LookRecord);
    std::uint32_t count = 0;
    std::uint32_t reserved = 0;
};

// The monitor's side: sends the records to the window that asked. Returns how many it took.
LRESULT SendRecentLooks(HWND monitor, HWND asker, const std::vector<LookRecord> &records);

// What an asker got.
struct RecentLooks
{
    enum class Outcome
    {
        Records,      // the records, none where the monitor has finished no look yet
        NoAnswer,     // the window did not answer in time (hung, or too busy)
        Refused,      // Windows kept the question from it: it runs at a higher integrity level
        NotSent,      // it answered but sent nothing: an older Pimbrel, or not Pimbrel's window
        OtherVersion, // it sent records of another version (version)
        Malformed,    // it sent what no monitor of this version writes (field names the first)
    };
    Outcome outcome = Outcome::NoAnswer;
    std::vector<LookRecord> records; // oldest first
    std::uint32_t version = 0;
    const wchar_t *field = nullptr;
};

// How long the asker waits for the monitor, which may itself be waiting for the CAD program's
// answer when asked.
inline constexpr UINT kAskTimeoutMs = 2000;

// The asker's side: asks the monitor window for the records of its last looks.
RecentLooks AskRecentLooks(HWND monitor);

// The first field of a record as it arrived (sizeof(LookRecord) bytes) that no monitor of this
// version writes, or nullptr: the data come from another process.
const wchar_t *ImplausibleField(const unsigned char *record);

} // namespace pimbrel
