// A top-level window built from a stored layout, and the base of our widget layer: objects,
// notify events and the placement of child controls.
#pragma once

#include "widgets/Graphics.h"
#include "widgets/WindowObject.h"
#include "win32/UniqueHandle.h"

#include <functional>

class TObject
{
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject *Sender)>;

// Position and size of a control in its form's client area.
struct TBounds
{
    int left, top, width, height;
};

struct TFormLayout
{
    const wchar_t *className;
    const wchar_t *caption;
    int clientWidth, clientHeight;
    bool screenCenter; // centred on the screen, else at the designed position
    int left, top;     // the designed position
    DWORD style;       // frame and title-bar buttons
    bool stayOnTop;    // above all windows that are not topmost
    TColor color;      // background
    const wchar_t *fontName;
    int fontHeight; // in pixels, negative: character height
    TColor fontColor;
};

class TForm : public TObject
{
  public:
    explicit TForm(const TFormLayout &layout);
    ~TForm() override;
    TForm(const TForm &) = delete;
    TForm &operator=(const TForm &) = delete;

    HWND Handle() const
    {
        return hwnd_.get();
    }
    HFONT Font() const
    {
        return font_.get();
    }
    TColor FontColor() const
    {
        return fontColor_;
    }
    HBRUSH BackgroundBrush() const;

    TNotifyEvent OnCreate;

  protected:
    // A form of a derived class may handle more messages; it passes on the rest to this.
    virtual LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  private:
    friend LRESULT CALLBACK WindowProc<TForm>(HWND, UINT, WPARAM, LPARAM);

    TColor color_;
    TColor fontColor_;
    UniqueBrush brush_; // only for a colour that is not a system colour
    UniqueFont font_;
    UniqueWindow hwnd_; // destroyed before the font and brush it uses
};
