// The real Pimbrel.exe at rest beside a ready stand-in, started as a separate process: the time
// from process start to its status line first reading READY (read from outside), its CPU time
// over the rest and its peak working set; beside it over the same rest, the floor's calls on the
// same 100 ms timer in a process of its own (this benchmark started as
// `Benchmark floor-on-timer EVENT`), the CPU time that the monitor at rest is held to. Side by
// side, both meet the same load of the machine.
#include "bench/Figures.h"
#include "bench/HelperProcess.h"
#include "bench/Measures.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "win32/LastError.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <stdexcept>
#include <string>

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

Cpu CpuOf(HANDLE process, DWORD processId)
{
    const double ownBefore = ProcessTimesCpu(GetCurrentProcess());
    const double other = ProcessTimesCpu(process);
    const double ownAfter = ProcessTimesCpu(GetCurrentProcess());
    if (other < ownBefore || other > ownAfter)
        return {other, "GetProcessTimes"};
    return {ThreadTimesCpu(processId),
            "GetThreadTimes over its threads: GetProcessTimes gave this process's own times"};
}

// The floor on the monitor's timer, in a process of its own, from its first pass on; ended with
// its owner.
class FloorOnTimer : public HelperProcess
{
  public:
    FloorOnTimer()
        : HelperProcess({L"floor-on-timer"},
                        L"PimbrelBenchFloorOnTimer" + std::to_wstring(GetCurrentProcessId()),
                        "the floor on a timer did not start")
    {
    }

    Cpu CpuTime() const
    {
        return CpuOf(Started().process.get(), Started().processId);
    }
};

} // namespace

void MeasureAtRest(DWORD restSeconds)
{
    const StandInProcess standIn;
    const LONGLONG start = Now();
    MonitorProcess monitor;
    const double shownMs = Microseconds(Now() - start) / 1000;
    const bool ready = WaitFor([&] { return monitor.Status() == L"READY"; }, 30000);
    const double readyMs = Microseconds(Now() - start) / 1000;
    const FloorOnTimer floor;
    const Cpu floorAtStart = floor.CpuTime();
    const Cpu cpuAtReady = CpuOf(monitor.Process(), monitor.ProcessId());
    Sleep(restSeconds * 1000);
    const Cpu cpuAtEnd = CpuOf(monitor.Process(), monitor.ProcessId());
    const double floorRested = floor.CpuTime().seconds - floorAtStart.seconds;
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
    std::printf("  the floor on the timer, beside it: %.2f s over %lu s (%.2f ms per period)\n",
                floorRested, restSeconds, 1000 * floorRested / (10 * restSeconds));
    std::printf("  ratio at rest monitor / floor: %.2f   (goal: 1.15 or less)\n",
                rested / floorRested);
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
