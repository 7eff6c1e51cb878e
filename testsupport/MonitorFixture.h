// The gtest fixture for the monitor window of the test's own process beside a stand-in: its timer
// stopped, ticks called directly, each counted and timed, and a bounded wait for what the lines
// and the preview show.
#pragma once

#include "testsupport/MonitorForm.h"

#include <gtest/gtest.h>

#include <optional>

class Monitor : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    void Tick();
    // Ticks until the status line reads status, the corner line reads corner (any text when
    // null) and a preview is shown or not as asked (either when not asked); pixels reach the
    // screen a little after the stand-in paints them. A failure says what the lines show.
    ::testing::AssertionResult TickUntil(const wchar_t *status, const wchar_t *corner = nullptr,
                                         std::optional<bool> preview = std::nullopt);

    FailingCaptureForm form_;
    long ticks_ = 0;
    double slowestTickMs_ = 0;
};
