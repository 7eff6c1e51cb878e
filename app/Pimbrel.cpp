// Program entry: the monitor window and its message loop.
#include "app/PimbrelUnit.h"
#include "widgets/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    Application.Initialize();
    Application.MainFormOnTaskbar = true;
    Application.CreateForm(Form2);
    Application.Run();
    return 0;
}
