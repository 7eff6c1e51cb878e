// What no record holds, read a moment after the look: the system, the display and the CAD program's
// windows.
#pragma once

#include "app/LookRecord.h"
#include "report/ReportText.h"

#include <windows.h>

void WriteMomentLater(Report &out, const pimbrel::LookRecord &r, DWORD cadProcess);
