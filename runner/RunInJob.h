// Runs one program in a job object of its own, with a time limit: when the limit passes, the
// program and every process it started are ended together (where no job can be had, the program
// alone). Its output, standard output and error both, goes into the report as it comes, so that a
// program that hangs still shows how far it got; past kOutputHeadBytes only its last
// kOutputTailBytes are kept, so that a program that prints without end cannot make the report too
// big to send.
#pragma once

#include "runner/Report.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

struct ProgramRun
{
    DWORD startError = 0; // not zero: the program could not be started, for this reason
    // Not zero: no job could be had for it, for this reason (Windows 7 has no nested jobs, and
    // the runner may itself run in a job that forbids breakaway), so it ran without one: the
    // limit ended it alone, and nothing it started was followed or ended.
    DWORD noJobError = 0;
    DWORD exitCode = 0;
    bool timedOut = false;
    // Processes it started that were still running when it ended or was ended, ended with it.
    DWORD leftRunning = 0;
    ULONGLONG ms = 0;
};

// The exit code a program ended at the time limit is given.
constexpr DWORD kTimedOutExitCode = WAIT_TIMEOUT;

// How much of a program's output the report keeps: its beginning, written as it comes, and its
// end. A test program's whole output is some tens of kilobytes; eight programs cut to both give
// at most 4 MB.
constexpr size_t kOutputHeadBytes = 256 * 1024;
constexpr size_t kOutputTailBytes = 256 * 1024;

// Runs the program at exePath with args (a command line's tail, as is) in folder, writing its
// output into report, and ends it with everything it started after limitMs. alive, where given,
// is called between turns of reading, with the milliseconds since the program started.
ProgramRun RunInJob(const std::wstring &exePath, const std::wstring &args,
                    const std::wstring &folder, ULONGLONG limitMs, Report &report,
                    const std::function<void(ULONGLONG)> &alive = {});
