// Errors from failed window-system calls carry the code the system gives for them, so that a
// message box or a log names the cause and not only the step.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

// Throws std::runtime_error "WHAT (error N)", N being this thread's last-error code. GDI
// creation functions may leave the code unset (often 0); it is shown anyway, as the system
// gives it.
[[noreturn]] inline void ThrowLastError(const char *what)
{
    const DWORD code = GetLastError(); // before anything below can change it
    throw std::runtime_error(std::string(what) + " (error " + std::to_string(code) + ")");
}
