// The gtest fixture for the monitor window of the test's own process, ticked directly.
#include "testsupport/MonitorFixture.h"
#include "testsupport/Narrow.h"
#include "testsupport/Wait.h"

#include <algorithm>
#include <chrono>

void Monitor::SetUp()
{
    Form2 = &form_;
    PrepareForDirectTicks(form_);
}

void Monitor::TearDown()
{
    Form2 = nullptr;
}

void Monitor::Tick()
{
    const auto start = std::chrono::steady_clock::now();
    ++ticks_;
    form_.Timer1Timer(&form_);
    slowestTickMs_ =
        std::max(slowestTickMs_,
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
}

::testing::AssertionResult Monitor::TickUntil(const wchar_t *status, const wchar_t *corner,
                                              std::optional<bool> preview)
{
    const auto shown = [&] {
        return form_.Edit1.Text() == status && (!corner || form_.Edit2.Text() == corner) &&
               (!preview || static_cast<bool>(form_.Image1.Picture()) == *preview);
    };
    if (WaitFor([&] {
            Tick();
            return shown();
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "shows status \"" << Narrow(form_.Edit1.Text()) << "\", corner \""
           << Narrow(form_.Edit2.Text().substr(0, 40)) << "\", "
           << (form_.Image1.Picture() ? "a preview" : "no preview");
}
