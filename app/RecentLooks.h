// How another process asks the running monitor for the records of its last looks: it sends the
// monitor window the registered message kRecentLooksMessage with its own window's handle as
// wParam, and the monitor answers by sending that window WM_COPYDATA, whose data are the
// records, oldest first, and whose dwData is kRecentLooksTag. The message returns the number of
// records the window took, 0 when it took none.
#pragma once

#include "app/LookRecord.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace pimbrel
{

inline constexpr wchar_t kRecentLooksMessage[] = L"Pimbrel.RecentLooks";

// The record's size is in the tag, so that a program of another build takes none of it.
inline constexpr ULONG_PTR kRecentLooksTag = 0x50524C00u ^ sizeof(LookRecord);

// The monitor's side: sends the records to the window that asked. Returns how many it took.
LRESULT SendRecentLooks(HWND monitor, HWND asker, const std::vector<LookRecord> &records);

// The asker's side: the records of the monitor window's last looks, oldest first; nullopt when
// it does not answer in time or sends none that a monitor of this build can have written.
std::optional<std::vector<LookRecord>> AskRecentLooks(HWND monitor);

} // namespace pimbrel
