// The application object: creates the forms, runs the message loop and reports errors that
// reach it in a message box, one at a time.
#pragma once

#include "widgets/Form.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

class TApplication
{
  public:
    void Initialize();
    // The main form shows its own taskbar button with its caption.
    bool MainFormOnTaskbar = false;

    // Creates a form, which the application owns; the first one becomes the main form.
    template <typename T> void CreateForm(T *&reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        Adopt(std::move(form));
    }
    // Shows the main form and runs the message loop until the main form closes.
    void Run();

    TForm *MainForm() const
    {
        return forms_.empty() ? nullptr : forms_.front().get();
    }

    // Reports an error in a message box: a std::exception's what(), or "Unknown error" for any
    // other exception. While one box is open, later errors are not piled on top.
    void HandleException(std::exception_ptr error);

  private:
    void Adopt(std::unique_ptr<TForm> form);

    std::wstring title_;
    bool showingError_ = false;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication Application;
