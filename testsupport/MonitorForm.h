// The monitor window of the test's own process, ticked directly instead of by its timer, the host
// handles every such test starts from, and the monitor window whose capture fails on demand.
#pragma once

#include "app/PimbrelUnit.h"
#include "testsupport/Wait.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

// Forgets the windows an earlier test found: each test starts as the program does, from zero.
void ResetZelkHandles();

// Readies a monitor form for ticks called directly: handles forgotten, its timer stopped, its
// window shown and painted without taking the focus.
void PrepareForDirectTicks(TForm2 &form);

// Ticks until the status line reads status (pixels reach the screen a little after the stand-in
// paints them), for at most timeoutMs; returns whether it did.
bool TickUntil(TForm2 &form, std::wstring_view status, DWORD timeoutMs = kMachineWaitMs);

// The monitor window whose tick cannot make its capture bitmap while `failing` is set: the tick
// then raises, after the rectangle and the point look-ups, before the copy. onCapture, when set,
// runs at that point of every tick.
class FailingCaptureForm : public TForm2
{
  public:
    std::atomic<bool> failing = false;
    std::function<void()> onCapture;

  protected:
    std::unique_ptr<TBitmap> NewCaptureBitmap() override;
};
