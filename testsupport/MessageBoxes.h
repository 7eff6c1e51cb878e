// The message boxes a thread shows, watched from another thread: a box is modal on the thread
// that shows it, so a test finds it, reads its text and presses OK from a thread of its own.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The shown message boxes (dialogs of class "#32770") of a thread.
std::vector<HWND> MessageBoxes(DWORD threadId);

// Waits up to timeoutMs for the thread to show a message box, or until stop() holds; returns the
// first box, or null when none showed.
HWND WaitForMessageBox(DWORD threadId, DWORD timeoutMs, const std::function<bool()> &stop = {});

// The box's text, read by message from its text control.
std::wstring MessageBoxText(HWND box);

// Presses the box's OK button, as a user would.
void PressOk(HWND box);
