// The report's text as it grows, line by line and section by section, with Windows' line ends.
#pragma once

#include <string>

class Report
{
  public:
    void Line(const std::wstring &text = L"")
    {
        text_ += text + L"\r\n";
    }
    void Section(const std::wstring &title)
    {
        Line();
        Line(title);
    }
    const std::wstring &Text() const
    {
        return text_;
    }

  private:
    std::wstring text_;
};
