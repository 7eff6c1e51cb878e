// The example users copy to read the monitor's verdict from a script (examples/WaitForReady.cpp),
// built with the project and run as a separate program against the real Pimbrel.exe beside the
// stand-in: what it prints and its exit code must follow what the monitor shows, so that the
// example cannot go stale.
#include "testsupport/ConsoleProcess.h"
#include "testsupport/MonitorProcess.h"
#include "testsupport/Narrow.h"
#include "testsupport/Process.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{

ConsoleProcess StartExample(DWORD timeoutMs)
{
    return ConsoleProcess(PathBesideExe(L"WaitForReady.exe"), {std::to_wstring(timeoutMs)});
}

// The example's output with Windows' line ends made plain.
std::string Plain(const std::string &output)
{
    std::string plain;
    for (char c : output)
        if (c != '\r')
            plain += c;
    return plain;
}

struct OutcomeCase
{
    const char *name;
    const wchar_t *standIn; // command that puts the stand-in in its state
    bool monitor;           // whether Pimbrel.exe runs
    const wchar_t *shows;   // the monitor's status line, waited for before the example starts
    DWORD timeout;          // the example's argument, in ms
    DWORD exitCode;
    const char *output;
};

TEST(WaitForReadyExample, ExitCodeAndOutputFollowWhatTheMonitorShows)
{
    const OutcomeCase cases[] = {
        // READY is there before it starts: how soon it reads it is the machine's speed.
        {"ready", L"pattern=ready", true, L"READY", kMachineWaitMs, 0, "status line: \"READY\"\n"},
        {"busy", L"pattern=busy", true, L"BUSY", 1000, 1,
         "status line: \"BUSY\"\nnot READY within 1000 ms\n"},
        {"command line disabled", L"enabled=0", true, L"", 1000, 1,
         "status line: \"\"\nnot READY within 1000 ms\n"},
        {"no monitor", L"pattern=ready", false, nullptr, 1000, 2,
         "no Pimbrel window within 1000 ms\n"},
    };
    for (const OutcomeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        StandInProcess standIn{c.standIn};
        std::optional<MonitorProcess> monitor;
        if (c.monitor)
        {
            monitor.emplace();
            ASSERT_TRUE(WaitFor([&] { return monitor->Status() == c.shows; }))
                << "status line \"" << Narrow(monitor->Status()) << "\"";
        }
        ConsoleProcess example = StartExample(c.timeout);
        EXPECT_EQ(example.Exit(c.timeout + kMachineWaitMs), c.exitCode) << Plain(example.Output());
        EXPECT_EQ(Plain(example.Output()), c.output);
    }
}

// As a script runs it: started before the monitor, while the CAD program is busy, it waits for the
// monitor's window and then through BUSY, and ends as soon as the command line is ready.
TEST(WaitForReadyExample, WaitsForTheMonitorAndThroughBusyUntilReady)
{
    StandInProcess standIn{L"pattern=busy"};
    // Long enough to outlast the monitor's start and both states on a slow machine.
    ConsoleProcess example = StartExample(4 * kMachineWaitMs);
    EXPECT_FALSE(example.Exit(500).has_value())
        << "gave up without a monitor: " << example.Output();

    MonitorProcess monitor;
    const auto printed = [&](const char *line) {
        return Plain(example.Output()).find(line) != std::string::npos;
    };
    ASSERT_TRUE(WaitFor([&] { return printed("status line: \"BUSY\"\n"); })) << example.Output();
    EXPECT_FALSE(example.Exit(500).has_value()) << "gave up while busy: " << example.Output();

    standIn.Send(L"pattern=ready");
    EXPECT_EQ(example.Exit(kMachineWaitMs), 0u) << example.Output();
    const std::string output = Plain(example.Output());
    const std::string ready = "status line: \"READY\"\n";
    EXPECT_TRUE(output.ends_with(ready)) << output;
    EXPECT_LT(output.find("status line: \"BUSY\"\n"), output.find(ready)) << output;
}

} // namespace
