// The text writes and repaints that ticks cause on the in-process monitor form: for the first
// tick, and per identical READY tick, counted by subclassing the three controls.
#include "bench/Measures.h"
#include "testsupport/MessageCounter.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"

#include <cstdio>

namespace
{

struct Counts
{
    int textWrites, linePaints, previewPaints;
};

// Ticks and lets every paint they cause happen; counts what reached the three controls.
Counts CountTicks(TForm2 &form, int ticks)
{
    MessageCounter edit1(form.Edit1.Handle()), edit2(form.Edit2.Handle()),
        image(form.Image1.Handle());
    for (int i = 0; i < ticks; ++i)
    {
        form.Timer1Timer(&form);
        UpdateWindow(form.Handle());
        PumpMessages();
    }
    return {edit1.writes + edit2.writes, edit1.paints + edit2.paints, image.paints};
}

} // namespace

void CountWritesAndRepaints()
{
    const StandInProcess standIn;
    const auto form = NewForm();
    const Counts first = CountTicks(*form, 1);
    TickUntilReady(*form);
    constexpr int kTicks = 100;
    const Counts steady = CountTicks(*form, kTicks);
    std::printf("\nwrites and repaints (in-process monitor form, counted by subclassing)\n");
    std::printf("  %-38s %12s %12s %14s\n", "", "text writes", "line paints", "preview paints");
    std::printf("  %-38s %12d %12d %14d\n", "first tick (both lines change)", first.textWrites,
                first.linePaints, first.previewPaints);
    std::printf("  %-38s %12.2f %12.2f %14.2f\n", "per identical READY tick (100 ticks)",
                steady.textWrites / double(kTicks), steady.linePaints / double(kTicks),
                steady.previewPaints / double(kTicks));
}
