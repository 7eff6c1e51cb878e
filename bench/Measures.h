// The measures of the benchmark, one file each, in the order the entry (Benchmark.cpp) runs them
// and docs/performance.md lists them; and what they share: the monitor form of this process, ticked
// directly.
#pragma once

#include "app/PimbrelUnit.h"
#include "testsupport/MonitorForm.h"

#include <windows.h>

#include <memory>

// The monitor form of this process, its timer off so that ticks are called directly.
inline std::unique_ptr<TForm2> NewForm()
{
    auto form = std::make_unique<TForm2>();
    PrepareForDirectTicks(*form);
    return form;
}

// One tick; true when it leaves the status line reading READY.
inline bool Tick(TForm2 &form)
{
    form.Timer1Timer(&form);
    return form.Edit1.Text() == L"READY";
}

// Ticks until the status line reads READY; the benchmark's stand-ins may take long to start.
inline bool TickUntilReady(TForm2 &form)
{
    return TickUntil(form, L"READY", 15000);
}

// TickAgainstFloor.cpp: one pass of the floor, the bare calls a look must make; true when it
// reads ready.
bool FloorPass();
// TickAgainstFloor.cpp: before any figure, the floor beside the tick through five stand-in
// states; throws unless it reads ready exactly where the tick does.
void CheckFloorReadsReadyAsTick();
// TickAgainstFloor.cpp: the tick against its floor, and both step by step (stand-in ready): the
// tick's steps from its look's record.
void MeasureTickAgainstFloor(TForm2 &form);
// TickAgainstFloor.cpp: medians of passes ticks and as many floor passes, for the growth rows.
struct TickAndFloor
{
    double tick, floor;
    int notReady; // passes that did not read ready: the figures are then not of the ready state
};
TickAndFloor TimeTickAndFloor(TForm2 &form, int passes);

// Growth.cpp: the tick with N other top-level windows and with N windows before the command
// window.
void MeasureGrowth(TForm2 &form);
// Growth.cpp: the helper process that keeps count top-level windows open (Benchmark windows N
// EVENT).
int RunOtherWindows(int count, const wchar_t *eventName);

// LateWindow.cpp: the tick with an input window that answers each text message late.
void MeasureLateWindow(TForm2 &form);

// Repaints.cpp: the text writes and repaints that identical ticks cause.
void CountWritesAndRepaints();

// AtRest.cpp: the real Pimbrel.exe at rest beside a ready stand-in for restSeconds in all, against
// the floor on the same timer in processes of its own, for as long: on a window like the
// monitor's and on a message-only window, to show what the window costs. Each of the three rests
// alone, in blocks that alternate.
void MeasureAtRest(DWORD restSeconds);
// AtRest.cpp: the helper process of the floor at rest (Benchmark floor-on-timer WHERE EVENT,
// WHERE "window" or "message-only"): one floor pass a 100 ms timer period, as the monitor
// ticks, until told to quit, counting its passes where the benchmark reads them.
int RunFloorOnTimer(bool inWindow, const wchar_t *eventName);
