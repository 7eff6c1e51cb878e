// The names of the files the report program writes, which the runner, which has it write one, takes
// from here to clean up after it.
#pragma once

#include <string>

// The strip picture PimbrelReport.exe writes beside its report: the report's name without its
// extension, and "-strip.bmp".
inline std::wstring StripPicturePath(const std::wstring &reportPath)
{
    const size_t dot = reportPath.find_last_of(L'.');
    const size_t slash = reportPath.find_last_of(L"\\/");
    const bool hasExtension =
        dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    return (hasExtension ? reportPath.substr(0, dot) : reportPath) + L"-strip.bmp";
}
