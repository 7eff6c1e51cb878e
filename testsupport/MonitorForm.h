// The monitor window of the test's own process, ticked directly instead of by its timer, and the
// host handles every such test starts from.
#pragma once

#include "app/PimbrelUnit.h"

// Forgets the windows an earlier test found: each test starts as the program does, from zero.
void ResetZelkHandles();

// Readies a monitor form for ticks called directly: handles forgotten, its timer stopped, its
// window shown and painted without taking the focus.
void PrepareForDirectTicks(TForm2 &form);
