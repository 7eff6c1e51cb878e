// The system in words: Windows' version (and Wine's, under Wine) and a screen's DPI.
#pragma once

#include <windows.h>

#include <string>

std::wstring WindowsVersion();

// A screen's DPI from shcore (Windows 8.1 on), looked up at run time as the DPI calls are. From
// the system folder only: Windows 7 has no shcore.dll there, and a DLL loaded by its name alone
// would then come from this program's folder, a Downloads folder for example.
std::wstring MonitorDpi(HMONITOR monitor);
