// What the runner's files write text with, in one include: the console's output and UTF-8
// (win32/Console.h, win32/Utf8.h) and an error's number with the system's words for it
// (win32/LastError.h). It holds nothing of its own.
#pragma once

#include "win32/Console.h"
#include "win32/LastError.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <string>
#include <string_view>
