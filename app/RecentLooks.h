// How another process asks the running monitor for the records of its last looks: it sends the
// monitor window the registered message kRecentLooksMessage with its own window's handle as
// wParam, and the monitor answers by sending that window WM_COPYDATA, whose data are the
// records, oldest first, and whose dwData is kRecentLooksTag. The message returns the number of
// records the window took, 0 when it took none.
#pragma once

#include "app/LookRecord.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace pimbrel
{

inline constexpr wchar_t kRecentLooksMessage[] = L"Pimbrel.RecentLooks";

// The record's size is in the tag, so that a program of another build takes none of it.
inline constexpr ULONG_PTR kRecentLooksTag = 0x50524C00u ^ sizeof(LookRecord);

// How long the monitor waits for the asking window to take its records: as long as it waits
// for the CAD program's answer, so that a stuck asker holds the monitor up no longer than that.
inline constexpr UINT kRecentLooksTimeoutMs = 500;

// The monitor's side: sends the records to the window that asked. Returns how many it took.
inline LRESULT SendRecentLooks(HWND monitor, HWND asker, const std::vector<LookRecord> &records)
{
    if (!IsWindow(asker) || records.empty())
        return 0;
    COPYDATASTRUCT data{kRecentLooksTag, static_cast<DWORD>(records.size() * sizeof(LookRecord)),
                        const_cast<LookRecord *>(records.data())};
    DWORD_PTR took = 0;
    const bool sent = SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(monitor),
                                          reinterpret_cast<LPARAM>(&data),
                                          SMTO_NORMAL | SMTO_ABORTIFHUNG, kRecentLooksTimeoutMs,
                                          &took);
    return sent && took ? static_cast<LRESULT>(records.size()) : 0;
}

// True when every field a reader acts on holds a value the monitor can write: the data come
// from another process.
inline bool Plausible(const LookRecord &r)
{
    return r.verdict <= Verdict::Busy && r.reason <= Reason::Differs &&
           r.copy <= CopyResult::Failed && r.cornerLength <= kMaxWindowTextLength &&
           r.corner[kCornerKept] == L'\0' && r.differsLine >= -1 &&
           r.differsLine < kStripHeight && r.differsByte >= -1 && r.differsByte < kStripWidth;
}

// The asker's side: the records in a WM_COPYDATA message, or nullopt when it holds none that a
// monitor of this build sent.
inline std::optional<std::vector<LookRecord>> ReadRecentLooks(const COPYDATASTRUCT &data)
{
    if (data.dwData != kRecentLooksTag || data.cbData == 0 || data.cbData % sizeof(LookRecord))
        return std::nullopt;
    const auto *first = static_cast<const LookRecord *>(data.lpData);
    std::vector<LookRecord> records(first, first + data.cbData / sizeof(LookRecord));
    for (const LookRecord &r : records)
        if (!Plausible(r))
            return std::nullopt;
    return records;
}

} // namespace pimbrel
