// A timer component: calls OnTimer every Interval milliseconds while Enabled. Its messages go to
// a message-only window of its own. A tick never runs inside another, and setting the values it
// already has changes nothing.
#pragma once

#include "widgets/Form.h"

class TTimer : public TObject
{
  public:
    TTimer(UINT interval, bool enabled);
    ~TTimer() override;

    UINT Interval() const
    {
        return interval_;
    }
    void SetInterval(UINT interval);
    void SetEnabled(bool enabled);
    // The window that receives the timer's WM_TIMER messages.
    HWND Handle() const
    {
        return hwnd_.get();
    }

    TNotifyEvent OnTimer;

  private:
    friend LRESULT CALLBACK WindowProc<TTimer>(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Restart();
    void Tick();

    UINT interval_;
    bool enabled_;
    bool ticking_ = false;
    UniqueWindow hwnd_;
};
