// The monitor window of the test's own process, ticked directly.
#include "testsupport/MonitorForm.h"
#include "host/ZelkCtrl2015.h"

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
