// The message boxes a thread shows, watched from another thread.
#include "testsupport/MessageBoxes.h"
#include "testsupport/Wait.h"

#include <string_view>

// Polls a thread's top-level windows until a visible dialog turns up, then reads and answers it
// through messages to its handle.
std::vector<HWND> MessageBoxes(DWORD threadId)
{
    std::vector<HWND> boxes;
    EnumThreadWindows(
        threadId,
        [](HWND h, LPARAM found) {
            // A longer class name is cut to 15 characters, so it still cannot equal the six of
            // "#32770".
            wchar_t className[16]{};
            GetClassNameW(h, className, 16);
            if (IsWindowVisible(h) && std::wstring_view(className) == L"#32770")
                reinterpret_cast<std::vector<HWND> *>(found)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

HWND WaitForMessageBox(DWORD threadId, DWORD timeoutMs, const std::function<bool()> &stop)
{
    HWND box = nullptr;
    WaitFor(
        [&] {
            const std::vector<HWND> boxes = MessageBoxes(threadId);
            box = boxes.empty() ? nullptr : boxes.front();
            // The windows are listed before stop is asked, so a box found in the same pass is
            // still returned. An empty stop must not be called: it would throw.
            return box || (stop && stop());
        },
        timeoutMs);
    return box;
}

std::wstring MessageBoxText(HWND box)
{
    // The box's text control has the id 0xFFFF; WM_GETTEXT does not promise a terminator.
    wchar_t text[128]{};
    DWORD_PTR copied = 0;
    // The limit of 127 leaves the last element of text zero, which ends the string.
    SendMessageTimeoutW(GetDlgItem(box, 0xFFFF), WM_GETTEXT, 127, reinterpret_cast<LPARAM>(text),
                        SMTO_NORMAL, kMachineWaitMs, &copied);
    return text;
}

void PressOk(HWND box)
{
    // Posted, so the caller does not wait for the box to close.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}
