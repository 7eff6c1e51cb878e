// Text as the runner writes it: UTF-8 in the report and wherever its output is not a console
// (win32/Console.h), so that folder names in any language survive.
#pragma once

#include "win32/Console.h"
#include "win32/LastError.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <string>
#include <string_view>
