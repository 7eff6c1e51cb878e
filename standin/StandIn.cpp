// A stand-in for the CAD application: a main window with a command window a few levels below it,
// whose first child is the output window and whose next sibling is the input window. The input
// window paints exactly controlled pixels. Tests drive it by command line and WM_COPYDATA
// (see StandInCommands.h); a person by keys: R ready, B busy, D disable, C cover, H hang, Q quit.
#include "standin/StandInCommands.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

constexpr wchar_t kPanelClass[] = L"StandInPanel";
constexpr wchar_t kInputClass[] = L"StandInInput";
constexpr UINT WM_APP_HANG = WM_APP + 1;
constexpr UINT WM_APP_SHOW = WM_APP + 2; // the paused commands, once messages are taken again
constexpr UINT_PTR kLagTimer = 1;
constexpr DWORD kLateMs = 100; // how late the text message is answered after a late command

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kPale = RGB(0xE4, 0xE8, 0xF0); // panels, so the input window stands out

// Where the monitor must copy its strip from: kLeft right of the input window's left edge, kRise
// above its bottom edge, kWidth x kHeight; and the second probe point, kProbeX right of the left
// edge on the bottom row. Written out here rather than taken from app/Strip.h, so that a monitor
// reading one pixel off finds another case than the one painted.
constexpr int kLeft = 15;
constexpr int kRise = 20;
constexpr int kWidth = 100;
constexpr int kHeight = 20;
constexpr int kProbeX = 118;

struct StandIn
{
    std::wstring className = L"Qt5QWindowIcon";
    std::wstring title = L"DraftSight - [Drawing1.dwg]";
    std::wstring text = L"Command";
    std::wstring commandText = L"CFxCommandWindowWindow";
    std::wstring pattern = L"ready";
    std::wstring length = L"honest";
    std::wstring cover = L"none";
    int decoys = 0;
    int delay = 0;     // ms before the input window answers a text message
    int lag = 0;       // ms before a pattern or enabled command shows
    int pause = 0;     // ms without messages after a pattern or enabled command arrives
    int typed = 0;     // ms the typed command shows before a pattern command is taken
    std::wstring late; // applied at the input window's next text message, answered late
    bool children = true;
    bool enabled = true;
    bool mainEnabled = true;
    int inputWidth = 400;
    int inputHeight = 24;
    int left = 20; // main window position; away from the screen's centre, where the monitor opens
    int top = 20;
    bool perMonitorAware = false; // as Qt 5 programs start by default; otherwise declares nothing

    HWND main = nullptr;
    HWND command = nullptr;
    HWND input = nullptr;
    HWND coverWindow = nullptr;
    UniqueKernelHandle ghostThread; // while a hang with a ghost window lasts
    UniqueKernelHandle ghostStop;
    UniqueKernelHandle awake; // set except while a hang lasts (StandInAwakeEvent)
    struct Lagging
    {
        ULONGLONG due; // GetTickCount64 time
        std::wstring command;
    };
    std::deque<Lagging> lagging; // pattern and enabled commands yet to show, in order
};

StandIn app;

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    const RECT r{left, top, right, bottom};
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr); // fills without a brush
}

// A window's own DC, released when it goes.
class WindowDc
{
  public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window))
    {
    }
    ~WindowDc()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc &) = delete;
    WindowDc &operator=(const WindowDc &) = delete;

    HDC get() const
    {
        return dc_;
    }

  private:
    HWND window_;
    HDC dc_;
};

// Pixels are laid out so that the strip the monitor copies, columns 15..114 and the bottom 20
// rows of the input window, holds each test's case exactly.
void PaintInput(HDC dc, int w, int h)
{
    const std::wstring &p = app.pattern;
    const int x0 = kLeft;
    const int y0 = h - kRise;
    if (p == L"grey")
        Fill(dc, 0, 0, w, h, kGrey);
    else if (p == L"blue")
        Fill(dc, 0, 0, w, h, RGB(0, 0, 0xFF));
    else if (p == L"toprow")
    {
        // The top row differs from its own first pixel, which gives the reference byte.
        Fill(dc, 0, 0, w, h, kGrey);
        Fill(dc, x0 + 1, y0, x0 + kWidth, y0 + 1, kBlack);
    }
    else if (p == L"right")
    {
        // Pixels 34..99 differ, and pixel 33 keeps its blue byte but not its green or red.
        Fill(dc, 0, 0, w, h, kGrey);
        Fill(dc, x0 + 33, y0, x0 + 34, h, RGB(0x10, 0x20, 0x80));
        Fill(dc, x0 + 34, y0, x0 + kWidth, h, kBlack);
    }
    else if (p == L"firstbyte")
    {
        // Only the reference byte itself, the blue of the strip's top-left pixel, differs.
        Fill(dc, 0, 0, w, h, kGrey);
        Fill(dc, x0, y0, x0 + 1, y0 + 1, RGB(0x80, 0x80, 0x81));
    }
    else if (p == L"line1first")
    {
        // Only the blue byte of pixel 0 in the line below the reference's differs.
        Fill(dc, 0, 0, w, h, kGrey);
        Fill(dc, x0, y0 + 1, x0 + 1, y0 + 2, RGB(0x80, 0x80, 0x81));
    }
    else if (p == L"lastbyte")
    {
        // Only the blue byte of pixel 33 in the bottom row differs.
        Fill(dc, 0, 0, w, h, kGrey);
        Fill(dc, x0 + 33, h - 1, x0 + 34, h, RGB(0x80, 0x80, 0x81));
    }
    else if (p == L"gradient")
    {
        // One call draws the whole top-down DIB of the strip (see GradientPixel); drawn whole,
        // SetDIBitsToDevice's source rows, counted from the DIB's bottom, cannot be misplaced.
        Fill(dc, 0, 0, w, h, kWhite);
        std::vector<DWORD> strip(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const COLORREF c = GradientPixel(x, y);
                strip[y * kWidth + x] = GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
            }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, x0, y0, kWidth, kHeight, 0, 0, 0, kHeight, strip.data(), &info,
                          DIB_RGB_COLORS);
    }
    else if (p == L"typed")
    {
        // The command as a script typed it, before the program has taken the Enter key.
        Fill(dc, 0, 0, w, h, kWhite);
        SetTextColor(dc, kBlack);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, x0 + 2, y0 + 3, L"LINE", 4);
    }
    else if (p == L"busy")
    {
        Fill(dc, 0, 0, w, h, kWhite);
        Fill(dc, x0 + 2, y0 + 5, x0 + 4, y0 + 15, kBlack); // a prompt's cursor
        SetTextColor(dc, kBlack);
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, x0 + 8, y0 + 3, L"Specify next point:", 19);
    }
    else
        Fill(dc, 0, 0, w, h, kWhite);
}

// Windows, once a hung program's window gets user input, hides it behind a ghost: a window of
// another process that keeps answering, in the hung window's place. Wine 8.0 makes none, so the
// stand-in makes its own from a second thread, from the moment the system calls the main window
// hung until the hang is over (the main thread sets `stop` before it takes messages again).
DWORD WINAPI GhostThread(LPVOID stop)
{
    while (!IsHungAppWindow(app.main))
        if (WaitForSingleObject(stop, 20) == WAIT_OBJECT_0)
            return 0;
    RECT r{};
    GetWindowRect(app.main, &r);
    const std::wstring title = app.title + L" (Not Responding)";
    const UniqueWindow ghost(CreateWindowExW(
        WS_EX_NOACTIVATE, kPanelClass, title.c_str(), WS_POPUP | WS_VISIBLE, r.left, r.top,
        r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    HANDLE stopEvent = stop;
    while (MsgWaitForMultipleObjects(1, &stopEvent, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    return 0;
}

LRESULT AnswerText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != app.input || app.length == L"honest")
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const auto size = static_cast<LRESULT>(app.text.size());
    if (message == WM_GETTEXTLENGTH)
    {
        if (app.length == L"negative")
            return -5;
        if (app.length == L"zero")
            return 0;
        if (app.length == L"huge")
            return 0x7FFFFFFF;
        if (app.length == L"shrink")
            return size + 100; // the text gets shorter before it is read
        return size > 2 ? 2 : size;
    }
    // WM_GETTEXT copies the text, truncated to the capacity, and returns the count copied.
    const auto capacity = static_cast<size_t>(wParam);
    if (capacity == 0)
        return 0;
    const size_t n = std::min(app.text.size(), capacity - 1);
    auto *out = reinterpret_cast<wchar_t *>(lParam);
    app.text.copy(out, n);
    out[n] = L'\0';
    return static_cast<LRESULT>(n);
}

void Layout()
{
    SetWindowPos(app.main, nullptr, app.left, app.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (app.input)
        MoveWindow(app.input, 0, 150, app.inputWidth, app.inputHeight, TRUE);
    if (!app.coverWindow)
        return;
    RECT r{};
    GetWindowRect(app.input, &r);
    if (app.cover == L"corner")
        SetWindowPos(app.coverWindow, nullptr, r.left - 4, r.top - 4, 40, 12,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else if (app.cover == L"second")
        SetWindowPos(app.coverWindow, nullptr, r.left + 110, r.bottom - 6, 40, 12,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else if (app.cover == L"cornerpixel") // the first probe point's pixel and no other
        SetWindowPos(app.coverWindow, nullptr, r.left, r.top, 1, 1,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else if (app.cover == L"secondpixel")
        SetWindowPos(app.coverWindow, nullptr, r.left + kProbeX, r.bottom - 1, 1, 1,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else if (app.cover == L"whole") // one colour over the whole line
        SetWindowPos(app.coverWindow, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
        ShowWindow(app.coverWindow, SW_HIDE);
}

// Queues a command to show `afterMs` from now, behind those queued before it; the lag timer
// runs while any wait.
void ShowLater(ULONGLONG afterMs, std::wstring command)
{
    app.lagging.push_back({GetTickCount64() + afterMs, std::move(command)});
    if (app.lagging.size() == 1)
        SetTimer(app.main, kLagTimer, static_cast<UINT>(afterMs), nullptr);
}

bool Apply(std::wstring_view command, bool atOnce = false)
{
    const size_t eq = command.find(L'=');
    const std::wstring_view name = command.substr(0, eq);
    const std::wstring value(eq == std::wstring_view::npos ? L"" : command.substr(eq + 1));
    const int number = std::wcstol(value.c_str(), nullptr, 10);
    const bool drawn = name == L"pattern" || name == L"enabled";
    // As a CAD program slow to take the Enter key of a command typed into its line: the command
    // shows as typed for typed ms, then the line is empty until the response shows lag ms later;
    // every message is answered meanwhile.
    if (app.typed > 0 && !atOnce && app.main && name == L"pattern")
    {
        Apply(L"pattern=typed", true);
        ShowLater(app.typed, L"pattern=ready");
        ShowLater(app.typed + app.lag, std::wstring(command));
        return true;
    }
    // As a CAD program that computes a command before it draws its response: no message is
    // taken for pause ms, then the messages that came meanwhile are answered, and the response
    // is drawn lag ms later.
    if (app.pause > 0 && !atOnce && app.main && drawn)
    {
        app.lagging.push_back({GetTickCount64() + app.pause + app.lag, std::wstring(command)});
        ResetEvent(app.awake.get());
        PostMessageW(app.main, WM_APP_HANG, static_cast<WPARAM>(app.pause), 1);
        return true;
    }
    // As a CAD program whose command's keys wait behind the messages sent to it, then take a
    // moment to draw: the line changes lag ms later, and every message is answered meanwhile.
    if (app.lag > 0 && !atOnce && app.main && drawn)
    {
        ShowLater(app.lag, std::wstring(command));
        return true;
    }
    if (name == L"class")
        app.className = value;
    else if (name == L"title")
    {
        app.title = value;
        if (app.main)
            SetWindowTextW(app.main, value.c_str());
    }
    else if (name == L"text")
    {
        app.text = value;
        if (app.input)
            SetWindowTextW(app.input, value.c_str());
    }
    else if (name == L"commandtext")
    {
        app.commandText = value;
        if (app.command)
            SetWindowTextW(app.command, value.c_str());
    }
    else if (name == L"pattern")
        app.pattern = value;
    else if (name == L"length")
        app.length = value;
    else if (name == L"enabled")
    {
        app.enabled = number != 0;
        if (app.input)
            EnableWindow(app.input, app.enabled);
    }
    else if (name == L"mainenabled")
    {
        app.mainEnabled = number != 0; // as a modal dialog of its own disables it
        if (app.main)
            EnableWindow(app.main, app.mainEnabled);
    }
    else if (name == L"late")
        app.late = value;
    else if (name == L"cover")
        app.cover = value;
    else if (name == L"width")
        app.inputWidth = number;
    else if (name == L"height")
        app.inputHeight = number;
    else if (name == L"left")
        app.left = number;
    else if (name == L"top")
        app.top = number;
    else if (name == L"awareness")
        app.perMonitorAware = value == L"per-monitor";
    else if (name == L"decoys")
        app.decoys = number;
    else if (name == L"delay")
        app.delay = number;
    else if (name == L"lag")
        app.lag = number;
    else if (name == L"pause")
        app.pause = number;
    else if (name == L"typed")
        app.typed = number;
    else if (name == L"front")
    {
        // As when a user clicks the CAD program: on top of the ordinary windows, and active.
        SetWindowPos(app.main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(app.main);
    }
    else if (name == L"children")
        app.children = number != 0;
    else if (name == L"hang")
    {
        ResetEvent(app.awake.get());
        PostMessageW(app.main, WM_APP_HANG, static_cast<WPARAM>(number), 0);
    }
    else if (name == L"ghost" && !app.ghostThread)
    {
        ResetEvent(app.awake.get());
        app.ghostStop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        app.ghostThread.reset(
            CreateThread(nullptr, 0, GhostThread, app.ghostStop.get(), 0, nullptr));
        PostMessageW(app.main, WM_APP_HANG, static_cast<WPARAM>(number), 0);
    }
    else if (name == L"stale")
    {
        // As a window of another program that closed over the line, on a system that draws
        // windows straight to the screen: its pixels stay there, one grey, until the line is
        // redrawn, which is due from now on; and the program has other work before it paints,
        // as a paint comes after every other message.
        if (!app.input)
            return false;
        RECT r{};
        GetClientRect(app.input, &r);
        Fill(WindowDc(app.input).get(), 0, 0, r.right, r.bottom, kGrey);
        InvalidateRect(app.input, nullptr, FALSE);
        ResetEvent(app.awake.get()); // no message taken for MS ms is a hang, as hang= says
        PostMessageW(app.main, WM_APP_HANG, static_cast<WPARAM>(number), 0);
        return true;
    }
    else if (name == L"quit")
        PostMessageW(app.main, WM_CLOSE, 0, 0);
    else
        return false;
    if (app.main)
    {
        Layout();
        RedrawWindow(app.input, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return true;
}

// Shows the first lagging command that is due, and waits for the next. A timer that comes late,
// as on a busy machine, delays the later commands as much: shown in one go, a line empty between
// the typed command and the response would never reach the screen.
void ShowLagging()
{
    KillTimer(app.main, kLagTimer);
    const ULONGLONG now = GetTickCount64();
    if (!app.lagging.empty() && app.lagging.front().due <= now)
    {
        const ULONGLONG late = now - app.lagging.front().due;
        const std::wstring command = std::move(app.lagging.front().command);
        app.lagging.pop_front();
        for (auto &later : app.lagging)
            later.due += late;
        Apply(command, true);
    }
    if (!app.lagging.empty())
        SetTimer(
            app.main, kLagTimer,
            static_cast<UINT>(app.lagging.front().due > now ? app.lagging.front().due - now : 0),
            nullptr);
}

void OnKey(WPARAM key)
{
    switch (key)
    {
    case 'R':
        Apply(L"pattern=ready");
        break;
    case 'B':
        Apply(L"pattern=busy");
        break;
    case 'D':
        Apply(app.enabled ? L"enabled=0" : L"enabled=1");
        break;
    case 'C':
        Apply(app.cover == L"none" ? L"cover=corner" : L"cover=none");
        break;
    case 'H':
        Apply(L"hang=10000");
        break;
    case 'Q':
        Apply(L"quit");
        break;
    }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_COPYDATA: {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        if (data->dwData != kStandInCommand)
            return FALSE;
        const std::wstring_view command(static_cast<const wchar_t *>(data->lpData),
                                        data->cbData / sizeof(wchar_t));
        return Apply(command);
    }
    case WM_TIMER:
        if (wParam == kLagTimer)
            ShowLagging();
        return 0;
    case WM_APP_HANG:
        Sleep(static_cast<DWORD>(wParam)); // a CAD program busy without pumping messages
        if (app.ghostThread)
        {
            SetEvent(app.ghostStop.get());
            WaitForSingleObject(app.ghostThread.get(), INFINITE);
            app.ghostThread.reset();
            app.ghostStop.reset();
        }
        SetEvent(app.awake.get()); // before the first message of the hang's end is taken
        if (lParam)                // sent messages come before a posted one
            PostMessageW(hwnd, WM_APP_SHOW, 0, 0);
        return 0;
    case WM_APP_SHOW:
        ShowLagging();
        return 0;
    case kStandInPendingMessage:
        return static_cast<LRESULT>(app.lagging.size());
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        constexpr wchar_t help[] = L"R ready   B busy   D disable   C cover   H hang   Q quit";
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 10, 222, help, static_cast<int>(std::size(help)) - 1);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT:
        // As a CAD program that opens a window over its line (a tooltip, a completion list, a
        // dialog) while it is slow to answer: on the screen before the answer. At the text itself,
        // the second of a look's two messages, so that nothing is drawn before the answer.
        if (hwnd == app.input && message == WM_GETTEXT && !app.late.empty())
        {
            Apply(std::exchange(app.late, std::wstring()), true);
            if (app.coverWindow)
                UpdateWindow(app.coverWindow);
            GdiFlush();
            Sleep(kLateMs);
        }
        if (hwnd == app.input && app.delay > 0)
            Sleep(static_cast<DWORD>(app.delay)); // busy for a moment, but answers
        return AnswerText(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        if (hwnd == app.input)
            Apply(app.pattern == L"busy" ? L"pattern=ready" : L"pattern=busy");
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        if (hwnd == app.input)
            PaintInput(dc, r.right, r.bottom);
        else
            Fill(dc, 0, 0, r.right, r.bottom, hwnd == app.coverWindow ? kBlack : kPale);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND Panel(HWND parent, const wchar_t *text, int x, int y, int w, int h,
           const wchar_t *cls = kPanelClass)
{
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           x, y, w, h, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A program that declares no DPI awareness is drawn stretched by the system on a scaled display; a
// per-monitor aware one draws its own physical pixels. Looked up at run time: Windows 10 1703 on.
void DeclareAwareness()
{
    using SetContext = BOOL(WINAPI *)(DPI_AWARENESS_CONTEXT);
    const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (app.perMonitorAware && set)
        set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

void CreateWindows(HINSTANCE instance)
{
    DeclareAwareness();
    WNDCLASSW wc{};
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = app.className.c_str();
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassW(&wc);
    wc.lpfnWndProc = PanelProc;
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kPanelClass;
    RegisterClassW(&wc);
    wc.lpszClassName = kInputClass;
    RegisterClassW(&wc);

    app.main = CreateWindowExW(0, app.className.c_str(), app.title.c_str(),
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, app.left, app.top, 520, 280,
                               nullptr, nullptr, instance, nullptr);
    for (int i = 0; i < app.decoys; ++i)
        Panel(app.main, L"Decoy", 0, 0, 1, 1);
    const HWND dock = Panel(app.main, L"CommandDock", 10, 10, 480, 200);
    app.command = Panel(dock, app.commandText.c_str(), 0, 0, 480, 200);
    if (app.children)
    {
        Panel(app.command, L"Output", 0, 0, 480, 150); // first child: the output window
        app.input = Panel(app.command, app.text.c_str(), 0, 150, app.inputWidth, app.inputHeight,
                          kInputClass);
        EnableWindow(app.input, app.enabled);
    }
    app.coverWindow = CreateWindowExW(WS_EX_NOACTIVATE, kPanelClass, L"Cover", WS_POPUP, 0, 0, 40,
                                      12, app.main, nullptr, instance, nullptr);
    EnableWindow(app.main, app.mainEnabled);
    Layout();
    ShowWindow(app.main, SW_SHOWNOACTIVATE);
    UpdateWindow(app.main);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    app.awake.reset(
        CreateEventW(nullptr, TRUE, TRUE, StandInAwakeEvent(GetCurrentProcessId()).c_str()));
    for (int i = 1; i < __argc; ++i)
        Apply(__wargv[i]);
    CreateWindows(instance);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        if (!msg.hwnd)
            msg.hwnd = app.main; // posted by a command-line argument before the window existed
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
