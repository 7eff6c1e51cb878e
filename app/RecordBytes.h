// The records of the monitor's last looks as their bytes cross to another process, and the check
// that reads them back: a header, then the records, each laid out as a LookRecord is (app/
// LookRecord.h). Spelled here in fixed-width types alone, with no Win32 type, so that the check is
// plain code that a native build tests and fuzzes; where both are seen (RecentLooksMessage.cpp)
// every field's place and every limit is asserted to be LookRecord's.
#pragma once

#include "scripting/LastLookMessage.h"

#include <cstddef>
#include <cstdint>

namespace pimbrel::wire
{

// The records' layout and meaning: kLookRecordVersion.
inline constexpr std::uint32_t kVersion = 5;

struct Rect
{
    std::int32_t left, top, right, bottom;
};

inline constexpr int kSteps = 6;    // LookRecord::ended, one a step
inline constexpr int kShowStep = 5; // the last step, which every finished look reaches
inline constexpr int kCornerChars = 40;
inline constexpr int kStripRows = 20, kStripBytes = 300; // a row: 100 pixels of 3 bytes

// A LookRecord with its enumerations as their underlying integers and its handles as 64 bits.
struct Record
{
    std::uint32_t number;
    std::uint32_t verdict;
    std::uint8_t reason;
    std::int64_t began;
    std::int64_t ended[kSteps];
    std::uint64_t main, command, input, root;
    bool enabled;
    bool hung;
    bool dpiCalls;
    std::int32_t awareness;
    bool measured;
    bool stretched;
    Rect rect;
    std::uint64_t atFirst, atSecond;
    std::uint8_t view;
    bool redrawDue;
    bool redrawDueAfter;
    bool answered;
    bool answeredLate;
    bool cornerIsCad;
    std::uint32_t cornerLength;
    char16_t corner[kCornerChars + 1];
    Rect strip;
    Rect stripPhysical;
    std::uint8_t copy;
    Rect rectAfter;
    std::uint64_t atFirstAfter, atSecondAfter;
    std::uint8_t reference;
    std::int16_t differsLine;
    std::int16_t differsByte;
    std::uint8_t differsValue;
    std::uint8_t pixels[kStripRows][kStripBytes];
};

// Before the records: what they are, so that an asker of another version can say so.
struct Header
{
    std::uint32_t version = kVersion;
    std::uint32_t recordSize = sizeof(Record);
    std::uint32_t count = 0;
    std::uint32_t reserved = 0;
};

// What a record's fields may hold: the last value of each enumeration, the ranges of the rest.
inline constexpr std::uint32_t kLastVerdict = static_cast<std::uint32_t>(Verdict::BusyNoAnswer);
inline constexpr std::uint8_t kLastReason = 17;       // Reason::Differs, the last
inline constexpr std::uint8_t kLastCopy = 5;          // CopyResult::Failed
inline constexpr std::uint8_t kLastView = 4;          // DesktopView::SessionNotShown
inline constexpr std::int32_t kFirstAwareness = -1;   // DPI_AWARENESS_INVALID
inline constexpr std::int32_t kLastAwareness = 2;     // DPI_AWARENESS_PER_MONITOR_AWARE
inline constexpr std::uint32_t kMaxTextLength = 4096; // kMaxWindowTextLength
// A window's place and size are 16 bits each as Windows gives them (the virtual screen's bounds,
// the words of WM_MOVE and WM_SIZE), so no rectangle a look reads reaches past a place plus a
// size; within it, any sum or difference of two coordinates fits a LONG.
inline constexpr std::int32_t kCoordinateLimit = 1 << 16;

// The records a monitor keeps and sends at most: about five seconds of looks at ten a second.
// An asker makes room for them before it asks, so that taking them allocates nothing.
inline constexpr std::uint32_t kRecordsKept = 50;

inline constexpr std::size_t kMaxBytes = sizeof(Header) + kRecordsKept * sizeof(Record);

// What the bytes hold.
struct Parsed
{
    enum class Outcome
    {
        Records,      // count records follow the header, each checked
        OtherVersion, // records of another version (version)
        Malformed,    // what no monitor of this version writes (field names the first)
    };
    Outcome outcome = Outcome::Malformed;
    std::uint32_t count = 0;
    std::uint32_t version = 0;
    const wchar_t *field = nullptr;
};

// Reads size bytes that another process sent: the header, then every record checked. Allocates
// nothing and never raises.
Parsed Parse(const unsigned char *bytes, std::size_t size) noexcept;

} // namespace pimbrel::wire
