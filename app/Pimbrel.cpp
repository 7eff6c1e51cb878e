// Program entry: the monitor window and its message loop.
#include "app/PimbrelUnit.h"
#include "widgets/Application.h"

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try
    {
        Application.Initialize();
        Application.MainFormOnTaskbar = true;
        Application.CreateForm(Form2);
    }
    catch (...)
    {
        // The window, a control or the timer could not be made: say why, as for a tick's error,
        // rather than vanish through std::terminate.
        Application.HandleException(std::current_exception());
        return 1;
    }
    Application.Run();
    return 0;
}
