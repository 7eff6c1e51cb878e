// The monitor window of the test's own process, ticked directly, and one whose capture fails.
#include "testsupport/MonitorForm.h"
#include "host/ZelkCtrl2015.h"
#include "testsupport/Wait.h"

#include <stdexcept>

void ResetZelkHandles()
{
    ZelkMainWinHandle = ZelkCommandWinHandle = ZelkInputWinHandle = ZelkOutputWinHandle = nullptr;
}

void PrepareForDirectTicks(TForm2 &form)
{
    ResetZelkHandles();
    form.Timer1.SetEnabled(false);
    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    UpdateWindow(form.Handle());
}

bool TickUntil(TForm2 &form, std::wstring_view status, DWORD timeoutMs)
{
    return WaitFor(
        [&] {
            form.Timer1Timer(&form);
            return form.Edit1.Text() == status;
        },
        timeoutMs);
}

std::unique_ptr<TBitmap> FailingCaptureForm::NewCaptureBitmap()
{
    if (onCapture)
        onCapture();
    if (failing)
        throw std::runtime_error("Injected capture failure");
    return TForm2::NewCaptureBitmap();
}
