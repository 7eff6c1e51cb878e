// The records' clock read: the counter's frequency, and this process's start time moved onto it.
#include "report/Clock.h"

#include "app/LookRecord.h"

#include <windows.h>

// Turns counter readings into milliseconds, and finds when this process began on the same counter:
// it takes the process's age from the system time, changes it into ticks and goes back that far
// from the present reading.
double Ms(std::int64_t from, std::int64_t to)
{
    return pimbrel::CounterMs(to - from);
}

std::int64_t StartedAt()
{
    using PreciseTime = void(WINAPI *)(FILETIME *);
    const auto precise = reinterpret_cast<PreciseTime>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    FILETIME now{}, created{}, exited{}, kernel{}, user{};
    // Read right beside the system time, as any delay between the two readings shifts the start by
    // as much.
    const std::int64_t counter = pimbrel::Counter();
    (precise ? precise : GetSystemTimeAsFileTime)(&now);
    // With no creation time to be had, the present reading stands in for the start.
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return counter;
    const auto units = [](FILETIME f) {
        return static_cast<std::int64_t>(static_cast<ULONGLONG>(f.dwHighDateTime) << 32 |
                                         f.dwLowDateTime);
    };
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    // A FILETIME counts units of 100 ns, 10,000,000 a second. Multiplying first keeps the
    // fraction: an age of 5,000,000 units at 3,000,000 ticks a second gives 1,500,000 ticks, half
    // a second.
    return counter - (units(now) - units(created)) * frequency.QuadPart / 10'000'000;
}
