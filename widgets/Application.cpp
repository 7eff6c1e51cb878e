// The application object and its default error handling.
#include "widgets/Application.h"
#include "win32/ExceptionText.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"

TApplication Application;

void TApplication::Initialize()
{
    // The title is the executable's name, as the error boxes show it.
    const std::wstring file = ProgramPath();
    const size_t start = file.find_last_of(L"\\/") + 1;
    const size_t dot = file.find_last_of(L'.');
    title_ = file.substr(start, dot > start && dot != std::wstring::npos ? dot - start
                                                                         : std::wstring::npos);
}

void TApplication::Adopt(std::unique_ptr<TForm> form)
{
    const HWND hwnd = form->Handle();
    forms_.push_back(std::move(form));
    TForm &created = *forms_.back();
    if (&created == MainForm() && MainFormOnTaskbar)
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE,
                          GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    if (created.OnCreate)
        created.OnCreate(&created);
}

void TApplication::Run()
{
    const TForm *main = MainForm();
    if (!main)
        return;
    ShowWindow(main->Handle(), SW_SHOWNORMAL);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        if (IsDialogMessageW(main->Handle(), &msg)) // Tab moves between the controls
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (showingError_ || !error)
        return;
    showingError_ = true;
    const ScopeExit done([this] { showingError_ = false; });
    std::wstring message = L"Unknown error";
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception &e)
    {
        message = ExceptionText(e);
    }
    catch (...)
    {
    }
    const TForm *main = MainForm();
    MessageBoxW(main ? main->Handle() : nullptr, message.c_str(), title_.c_str(),
                MB_OK | MB_ICONERROR);
}

void HandleWindowException() noexcept
{
    try
    {
        Application.HandleException(std::current_exception());
    }
    catch (...)
    {
        // Not even the message could be made (out of memory): the error goes unreported.
    }
}
