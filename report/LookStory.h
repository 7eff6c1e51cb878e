// One look's record as a story: what the user saw and why, then the look's road step by step.
#pragma once

#include "app/LookRecord.h"
#include "report/ReportText.h"

#include <windows.h>

// One look's record in words: what the user saw and why, then its road step by step.
void WriteLook(Report &out, const pimbrel::LookRecord &r, DWORD cadProcess);
