// Where the look comes from: the running monitor's record, or a look of this program's own.
#pragma once

#include "app/LookRecord.h"
#include "report/ReportText.h"

#include <cstdint>
#include <optional>
#include <string>

struct Source
{
    std::optional<pimbrel::LookRecord> look;
    std::wstring said; // how it was had, for the report's top
};

// The last look the running monitor ended before startedAt, or why there is none.
Source LookOfTheRunningMonitor(std::int64_t startedAt);

// One look with the monitor's own code, in a hidden monitor window of this process.
Source LookOfOurOwn(const std::wstring &why, Report &out);
