// A monitor window that the system refuses to create: its layout asks for a child window without
// a parent, which CreateWindowExW rejects (error 1406). Linked with the program's own entry
// (app/Pimbrel.cpp) into FailedStart.exe, it shows how the program reports a failed start.
#include "app/PimbrelUnit.h"

TForm2 *Form2 = nullptr;

namespace
{

const TFormLayout kChildWithoutParent = {
    .className = L"TForm2",
    .caption = L"Form2",
    .clientWidth = 171,
    .clientHeight = 87,
    .screenCenter = true,
    .left = 0,
    .top = 0,
    .style = WS_CHILD,
    .stayOnTop = true,
    .color = clBtnFace,
    .fontName = L"Tahoma",
    .fontHeight = -11,
    .fontColor = clWindowText,
};

} // namespace

TForm2::TForm2()
    : TForm(kChildWithoutParent), Image1(*this, {8, 62, 150, 18}),
      Edit1(*this, {8, 35, 150, 21}, L"Edit1"), Timer1(100, true),
      Edit2(*this, {8, 8, 150, 21}, L"Edit2")
{
}

void TForm2::FormCreate(TObject *)
{
}

void TForm2::Timer1Timer(TObject *)
{
}

std::unique_ptr<TBitmap> TForm2::NewCaptureBitmap()
{
    return nullptr;
}
