// A part of the benchmark run as a process of its own beside it (`Benchmark MODE ARGS... EVENT`):
// started, waited for until it sets the event that says it is ready, and told to quit and waited
// for when its owner goes, on every path.
#pragma once

#include "testsupport/Process.h"

#include <string>
#include <vector>

class HelperProcess
{
  public:
    // Starts Benchmark.exe with args and the event's name after them; throws std::runtime_error
    // saying notReady when the process ends, or does not set the event in time, instead.
    HelperProcess(std::vector<std::wstring> args, const std::wstring &event, const char *notReady);
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    const StartedProcess &Started() const noexcept
    {
        return started_;
    }

  private:
    StartedProcess started_;
};
