// The real Pimbrel.exe at rest beside a ready stand-in, started as a separate process: the time
// from process start to its status line first reading READY (read from outside), its CPU time
// over the rest, a timer period's share of it against the floor's CPU time a pass, and its peak
// working set.
#include "bench/Figures.h"
#include "bench/Measures.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/LastError.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>

namespace
{

double Seconds(FILETIME f)
{
    return static_cast<double>(static_cast<ULONGLONG>(f.dwHighDateTime) << 32 | f.dwLowDateTime) /
           1e7;
}

// CPU time of a process as the sum of its threads' own accounting.
double ThreadTimesCpu(DWORD processId)
{
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        ThrowLastError("Cannot list the threads");
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    double total = 0;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry))
    {
        if (entry.th32OwnerProcessID != processId)
            continue;
        const UniqueKernelHandle thread(
            OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
        FILETIME created, exited, kernel, user;
        if (thread && GetThreadTimes(thread.get(), &created, &exited, &kernel, &user))
            total += Seconds(kernel) + Seconds(user);
    }
    return total;
}

double ProcessTimesCpu(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        ThrowLastError("Cannot read the process's times");
    return Seconds(kernel) + Seconds(user);
}

// CPU time of another process by GetProcessTimes, as Windows documents it, unless it gives this
// process's own times, as Wine 8.0 does: then by its threads' times. Says which.
struct Cpu
{
    double seconds;
    const char *method;
};

Cpu CpuOf(const MonitorProcess &monitor)
{
    const double ownBefore = ProcessTimesCpu(GetCurrentProcess());
    const double other = ProcessTimesCpu(monitor.Process());
    const double ownAfter = ProcessTimesCpu(GetCurrentProcess());
    if (other < ownBefore || other > ownAfter)
        return {other, "GetProcessTimes"};
    return {ThreadTimesCpu(monitor.ProcessId()),
            "GetThreadTimes over its threads: GetProcessTimes gave this process's own times"};
}

} // namespace

void MeasureAtRest(DWORD restSeconds, double floorCpuUs)
{
    const StandInProcess standIn;
    const LONGLONG start = Now();
    MonitorProcess monitor;
    const double shownMs = Microseconds(Now() - start) / 1000;
    const bool ready = WaitFor([&] { return monitor.Status() == L"READY"; }, 30000);
    const double readyMs = Microseconds(Now() - start) / 1000;
    const Cpu cpuAtReady = CpuOf(monitor);
    Sleep(restSeconds * 1000);
    const Cpu cpuAtEnd = CpuOf(monitor);
    const bool stillReady = monitor.Status() == L"READY";
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool haveMemory = K32GetProcessMemoryInfo(monitor.Process(), &memory, sizeof memory);
    monitor.Close();

    const double rested = cpuAtEnd.seconds - cpuAtReady.seconds;
    std::printf("\nPimbrel.exe at rest beside a ready stand-in, started as a separate process\n");
    std::printf("  start to window shown:            %.0f ms\n", shownMs);
    std::printf("  start to first READY:             %.0f ms%s\n", readyMs,
                ready ? "" : " (never read READY)");
    std::printf("  CPU time over %lu s after READY:   %.2f s (%.1f%% of one core, %.2f ms per "
                "100 ms timer period)\n",
                restSeconds, rested, 100 * rested / restSeconds,
                1000 * rested / (10 * restSeconds));
    // One tick a 100 ms timer period: the program at rest does nothing else, so a period's CPU
    // time is a tick's with the message loop around it.
    const double periodUs = 1e6 * rested / (10 * restSeconds);
    std::printf("  ratio a period / floor's CPU a pass: %.2f   (%.0f us against %.0f us; goal: "
                "1.15 or less)\n",
                periodUs / floorCpuUs, periodUs, floorCpuUs);
    std::printf("  CPU time from start to the end:   %.2f s (%s)\n", cpuAtEnd.seconds,
                cpuAtEnd.method);
    if (haveMemory)
        std::printf("  peak working set:                 %.1f MiB\n",
                    memory.PeakWorkingSetSize / 1048576.0);
    else
        std::printf("  peak working set:                 unknown (K32GetProcessMemoryInfo "
                    "failed)\n");
    std::printf("  status line at the end:           %s\n", stillReady ? "READY" : "not READY");
}
