// Where the report's two files go. Nothing a user has is written over: a name that holds a file
// already (an earlier report, the picture of one) is taken with a number, REPORT-2.txt and on;
// and where a place takes no file at all (no such folder, no right to write there), the files go
// to the next place, and the report and the console say why.
#pragma once

#include "app/LookRecord.h"
#include "report/ReportText.h"

#include <string>
#include <vector>

struct Placed
{
    std::wstring report;             // the full path written; empty where no place took it
    std::wstring picture;            // the strip's picture beside it; empty where none was written
    std::vector<std::wstring> notes; // each name or place not taken, and why
};

// Writes body, its last lines added, to the first of places (full paths) that takes it, and
// beside it the strip's picture of look where given.
Placed WriteReport(const Report &body, const std::vector<std::wstring> &places,
                   const pimbrel::LookRecord *look);

// The report's last line, and the console's: what to send, and where.
std::wstring SendLine(bool pictured);
