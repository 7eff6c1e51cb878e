// A single-line edit box. Setting the text it already holds, or the colour it already has,
// changes nothing: no message, no repaint, caret and selection stay.
#pragma once

#include "widgets/Form.h"

#include <string>

class TEdit : public TObject
{
  public:
    // Controls are created in tab order.
    TEdit(TForm &parent, TBounds bounds, const wchar_t *text);

    HWND Handle() const
    {
        return hwnd_.get();
    }
    std::wstring Text() const;
    void SetText(const std::wstring &text);
    TColor FontColor() const
    {
        return fontColor_;
    }
    void SetFontColor(TColor color);

    // Sets the DC's colours for painting the text; returns the background brush.
    HBRUSH PrepareColors(HDC dc) const;

    // Marks the edit's window as ours (WindowObject.h).
    static constexpr wchar_t kObjectProperty[] = L"Pimbrel.TEdit";

  private:
    friend LRESULT CALLBACK WindowProc<TEdit>(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    TColor fontColor_;
    WNDPROC editProc_ = nullptr; // the EDIT class's own procedure
    UniqueWindow hwnd_;
};
