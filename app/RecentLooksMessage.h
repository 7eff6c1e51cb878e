// How another process asks the running monitor for the records of its last looks: it sends the
// monitor window the registered message kRecentLooksMessage with its own window's handle as
// wParam, and the monitor answers by sending that window WM_COPYDATA whose dwData is
// kRecentLooksTag and whose data are the records' bytes (app/RecordBytes.h): a header, then the
// records it counts, oldest first (none before the monitor's first look has ended). The message
// returns the number of records the window took, 0 when it took none, and kRecordsRefused when
// Windows refused to let the records reach it.
#pragma once

#include "app/LookRecord.h"
#include "app/RecordBytes.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

namespace pimbrel
{

inline constexpr wchar_t kRecentLooksMessage[] = L"Pimbrel.RecentLooks";

inline constexpr ULONG_PTR kRecentLooksTag = 0x50524C53u; // "PRLS"

inline constexpr LRESULT kRecordsRefused = -1;

// The monitor's side: writes the records after their header into bytes, which has room for
// wire::kMaxBytes: older, then newer (a ring's two parts), each oldest first. Returns the part
// written. Allocates nothing.
std::span<const unsigned char> WriteRecords(std::span<const LookRecord> older,
                                            std::span<const LookRecord> newer,
                                            std::span<unsigned char> bytes) noexcept;

// The monitor's side: sends the records' bytes to the window that asked, and answers the question
// with what became of them. Allocates nothing.
LRESULT SendRecentLooks(HWND monitor, HWND asker, std::span<const unsigned char> bytes) noexcept;

// What an asker got.
struct AskedRecords
{
    enum class Outcome
    {
        Records,         // the records, none where the monitor has finished no look yet
        NoAnswer,        // the window did not answer in time (hung, or too busy)
        QuestionRefused, // Windows kept the question from it: it runs at a higher integrity level
        AnswerRefused,   // it says Windows kept its records from the asking window, of a higher one
        NotSent,         // it answered but sent nothing: an older Pimbrel, or not Pimbrel's window
        OtherVersion,    // it sent records of another version (version)
        Malformed,       // it sent what no monitor of this version writes (field names the first)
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
AskedRecords AskRecentLooks(HWND monitor);

} // namespace pimbrel
