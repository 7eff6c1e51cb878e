// An image control: shows its picture unscaled from its top-left corner, clipped to the control.
// The picture shares the pixels of the bitmap it was assigned from, so assigning copies nothing
// and the bitmap can be freed at once. Assigning a picture whose pixels equal those shown keeps
// the newer picture but repaints nothing.
#pragma once

#include "widgets/Form.h"

#include <memory>

class TImage : public TObject
{
  public:
    TImage(TForm &parent, TBounds bounds);

    HWND Handle() const
    {
        return hwnd_.get();
    }
    void AssignPicture(const TBitmap &bitmap);
    void ClearPicture();
    const std::shared_ptr<const TDib> &Picture() const
    {
        return picture_;
    }

  private:
    friend LRESULT CALLBACK WindowProc<TImage>(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HWND hwnd, HDC dc) const;

    TForm &parent_;
    std::shared_ptr<const TDib> picture_;
    UniqueWindow hwnd_;
};
