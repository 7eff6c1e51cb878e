// A CAD program busy for a moment: the tick with an input window that answers each text message
// after 80 ms (stand-in delay=80). The tick waits for both answers and reads the pixels.
#include "bench/Figures.h"
#include "bench/Measures.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"

#include <cstdio>
#include <string>

void MeasureLateWindow(TForm2 &form)
{
    constexpr int kDelayMs = 80;
    constexpr int kTicks = 50;
    const StandInProcess standIn({L"delay=" + std::to_wstring(kDelayMs)});
    TickUntilReady(form);
    Samples ticks;
    int ready = 0;
    for (int i = 0; i < kTicks; ++i)
    {
        const LONGLONG start = Now();
        ready += Tick(form) ? 1 : 0;
        ticks.us.push_back(Microseconds(Now() - start));
        PumpMessages();
    }
    std::printf("\ntick with an input window that answers each text message after %d ms\n",
                kDelayMs);
    std::printf("  median %.1f ms, 99th percentile %.1f ms, %d of %d ticks READY (bound for the "
                "corner text: %u ms)\n",
                ticks.Median() / 1000, ticks.Percentile(0.99) / 1000, ready, kTicks,
                kAnswerTimeoutMs);
}
