// Host window access against real windows: the matching rules, the search for the command window
// and its children in the stand-in process, stale handles, reading text by message and copying
// the screen only where a monitor shows it.
#include "host/ZelkCtrl2015.h"
#include "host/Monitors.h"
#include "testsupport/MonitorForm.h"
#include "testsupport/Narrow.h"
#include "testsupport/Platform.h"
#include "testsupport/ScreenPixels.h"
#include "testsupport/StandInProcess.h"
#include "testsupport/Wait.h"
#include "testsupport/WindowLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// A window of this process with a given class and text, destroyed at the end of the test.
class TestWindow
{
  public:
    TestWindow(const wchar_t *className, const std::wstring &text, HWND parent = nullptr,
               DWORD style = 0, RECT r = {0, 0, 10, 10})
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc); // fails harmlessly when already registered
        hwnd_.reset(CreateWindowExW(0, className, text.c_str(), style | (parent ? WS_CHILD : 0),
                                    r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                    nullptr, wc.hInstance, nullptr));
    }
    HWND get() const
    {
        return hwnd_.get();
    }

  private:
    UniqueWindow hwnd_;
};

class Host : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetZelkHandles();
    }
};

struct MainCase
{
    const wchar_t *className;
    std::wstring title;
    bool taken;
};

TEST_F(Host, MainWindowIsMatchedByClassAndTitlePrefix)
{
    const std::wstring longTitle = L"DraftSight - [" + std::wstring(300, L'x') + L"]";
    const MainCase cases[] = {
        {L"Qt5QWindowIcon", L"DraftSight - [Drawing1.dwg]", true},
        {L"Qt5QWindowIcon", L"DraftSight - [", true},
        {L"Qt5QWindowIcon", longTitle, true},
        {L"Qt5QWindowIcon", L"ARES Commander 2015 - [Drawing1.dwg]", true},
        {L"Qt5QWindowIcon", L"DraftSight", false},
        {L"Qt5QWindowIcon", L"draftsight - [Drawing1.dwg]", false},
        {L"Qt5QWindowIcon", L"DRAFTSIGHT - [Drawing1.dwg]", false},
        {L"Qt5QWindowIcon", L"Drawing1 - DraftSight - [x]", false},
        {L"Qt5QWindowIcon", L" DraftSight - [Drawing1.dwg]", false},
        {L"Qt5QWindowIcon", L"ARES Commander 2016 - [Drawing1.dwg]", false},
        {L"Qt5QWindowIcon", L"", false},
        {L"Qt5QWindow", L"DraftSight - [Drawing1.dwg]", false},
        {L"QWidget", L"DraftSight - [Drawing1.dwg]", false},
    };
    for (const MainCase &c : cases)
    {
        SCOPED_TRACE(Narrow(std::wstring(c.className) + L" / " + c.title.substr(0, 40)));
        ZelkMainWinHandle = nullptr;
        const TestWindow w(c.className, c.title);
        ASSERT_TRUE(w.get());
        EXPECT_EQ(GetZelkMainWinHandle(), c.taken ? w.get() : nullptr);
        EXPECT_EQ(ZelkMainWinHandle, c.taken ? w.get() : nullptr);
    }
}

TEST_F(Host, FirstMainWindowInEnumerationOrderWinsAndIsKept)
{
    const TestWindow a(L"Qt5QWindowIcon", L"DraftSight - [a.dwg]");
    const TestWindow b(L"Qt5QWindowIcon", L"ARES Commander 2015 - [b.dwg]");
    HWND first = nullptr;
    for (HWND h : TopLevelWindows())
        if (h == a.get() || h == b.get())
        {
            first = h;
            break;
        }
    ASSERT_TRUE(first);
    EXPECT_EQ(GetZelkMainWinHandle(), first);

    // A later search that finds nothing keeps the last window found.
    const HWND found = ZelkMainWinHandle;
    SetWindowTextW(a.get(), L"Closed");
    SetWindowTextW(b.get(), L"Closed");
    EXPECT_EQ(GetZelkMainWinHandle(), found);
}

struct CommandCase
{
    const wchar_t *text;
    bool taken;
};

TEST_F(Host, CommandWindowTextMustMatchExactly)
{
    const CommandCase cases[] = {
        {L"CFxCommandWindowWindow", true},
        {L"CFxCommandWindowWindow ", false},
        {L"cfxcommandwindowwindow", false},
        {L"CFxCommandWindow", false},
    };
    const TestWindow main(L"Qt5QWindowIcon", L"DraftSight - [Drawing1.dwg]");
    for (const CommandCase &c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        ZelkCommandWinHandle = nullptr;
        const TestWindow panel(L"TestPanel", L"Panel", main.get());
        const TestWindow command(L"TestPanel", c.text, panel.get());
        ASSERT_EQ(GetZelkMainWinHandle(), main.get());
        EXPECT_EQ(GetZelkCommandWinHandle(), c.taken ? command.get() : nullptr);
    }
}

TEST_F(Host, CommandWindowIsFoundAmongTopLevelWindowsBeforeAnyMainWindow)
{
    const TestWindow command(L"TestPanel", L"CFxCommandWindowWindow");
    const TestWindow output(L"TestPanel", L"Output", command.get());
    const TestWindow input(L"TestPanel", L"Input", command.get());

    // Windows documents EnumChildWindows with a null parent as EnumWindows, which the search does
    // not rely on; Wine 8 enumerates nothing (Wine 10 follows Windows). Say which this system did,
    // and hold every other system to Windows' documentation.
    const std::vector<HWND> seen = ChildWindows(nullptr);
    const bool topLevel = std::find(seen.begin(), seen.end(), command.get()) != seen.end();
    std::printf("%s: EnumChildWindows(NULL) enumerated %zu windows%s\n", SystemName().c_str(),
                seen.size(),
                topLevel       ? ", the top-level windows among them, as Windows documents"
                : seen.empty() ? ", as Wine 8 does"
                               : ", but not the top-level windows");
    if (!topLevel)
    {
        EXPECT_TRUE(seen.empty() && WineMajor() == 8)
            << "EnumChildWindows(NULL) did not enumerate the top-level windows on " << SystemName()
            << (seen.empty() ? " (enumerating nothing is known only from Wine 8)" : "");
    }

    ASSERT_EQ(ZelkMainWinHandle, nullptr);
    EXPECT_EQ(GetZelkCommandWinHandle(), command.get());
    EXPECT_EQ(ZelkOutputWinHandle, output.get());
    EXPECT_EQ(ZelkInputWinHandle, input.get());
}

TEST_F(Host, StandInWindowsAreFoundAndGoStaleWhenItExits)
{
    StandInProcess standIn({L"decoys=5"});
    const HWND command = standIn.Command();
    const HWND input = standIn.Input();
    ASSERT_TRUE(command && input);

    EXPECT_EQ(GetZelkMainWinHandle(), standIn.Main());
    EXPECT_EQ(GetZelkCommandWinHandle(), command);
    EXPECT_NE(GetParent(command), standIn.Main()) << "the command window should lie deeper";
    EXPECT_EQ(ZelkOutputWinHandle, GetWindow(command, GW_CHILD));
    EXPECT_EQ(GetWindowString(ZelkOutputWinHandle), L"Output");
    EXPECT_EQ(ZelkInputWinHandle, input);

    const HWND main = standIn.Main();
    standIn.Quit();
    ASSERT_FALSE(IsWindow(main));
    EXPECT_EQ(GetZelkMainWinHandle(), main) << "the main handle is kept";
    EXPECT_EQ(GetZelkCommandWinHandle(), command) << "the command handle is kept";
    EXPECT_EQ(ZelkOutputWinHandle, nullptr);
    EXPECT_EQ(ZelkInputWinHandle, nullptr);
}

TEST_F(Host, CommandWindowWithoutChildrenGivesNoOutputOrInput)
{
    StandInProcess standIn({L"children=0"});
    GetZelkMainWinHandle();
    EXPECT_EQ(GetZelkCommandWinHandle(), standIn.Command());
    EXPECT_EQ(ZelkOutputWinHandle, nullptr);
    EXPECT_EQ(ZelkInputWinHandle, nullptr);
}

// Counts the text messages a window of this process receives.
struct CountingWindow
{
    static inline int lengthMessages = 0;
    static inline int textMessages = 0;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        lengthMessages += m == WM_GETTEXTLENGTH;
        textMessages += m == WM_GETTEXT;
        return DefWindowProcW(h, m, w, l);
    }
};

TEST_F(Host, EmptyTextIsReadWithOneMessage)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CountingWindow";
    RegisterClassW(&wc);
    const UniqueWindow w(CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, nullptr,
                                         nullptr, wc.hInstance, nullptr));
    CountingWindow::lengthMessages = CountingWindow::textMessages = 0;
    EXPECT_EQ(GetWindowString(w.get()), L"");
    EXPECT_EQ(CountingWindow::lengthMessages, 1);
    EXPECT_EQ(CountingWindow::textMessages, 0);
}

struct TextCase
{
    const char *name;
    std::wstring text;
    const wchar_t *length; // how the stand-in answers WM_GETTEXTLENGTH
    std::wstring expected;
};

TEST_F(Host, TextIsReadFromAnotherProcessWhateverLengthItClaims)
{
    const std::wstring longText(3000, L'a');
    const std::wstring tooLong(kMaxWindowTextLength + 500, L'b');
    const TextCase cases[] = {
        {"short", L"Command", L"honest", L"Command"},
        {"long", longText, L"honest", longText},
        {"longer than the cap", tooLong, L"honest", tooLong.substr(0, kMaxWindowTextLength)},
        {"negative length", L"Command", L"negative", L""},
        {"zero length", L"Command", L"zero", L""},
        {"absurd length", L"Command", L"huge", L"Command"},
        {"text shorter than its length", L"Command", L"shrink", L"Command"},
        {"text longer than its length", L"Command", L"grow", L"Co"},
    };
    StandInProcess standIn;
    for (const TextCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        standIn.Send(L"text=" + c.text);
        standIn.Send(std::wstring(L"length=") + c.length);
        EXPECT_EQ(GetWindowString(standIn.Input()), c.expected);
    }
}

double MsToRead(HWND h, std::optional<std::wstring> &text)
{
    const auto start = std::chrono::steady_clock::now();
    text = GetWindowString(h);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct LateCase
{
    const char *name;
    int delayMs; // before each of the two text messages is answered
    bool read;
};

TEST_F(Host, WindowThatAnswersWithinTheBoundIsReadOneThatDoesNotIsNot)
{
    const LateCase cases[] = {
        {"answers at once", 0, true},
        {"answers each message after 80 ms", 80, true},
        {"both answers together just within the bound", static_cast<int>(kAnswerTimeoutMs) / 3,
         true},
        {"both answers together beyond the bound", static_cast<int>(kAnswerTimeoutMs) / 2 + 50,
         false},
    };
    StandInProcess standIn;
    for (const LateCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        standIn.Send(L"delay=" + std::to_wstring(c.delayMs));
        std::optional<std::wstring> text;
        const double ms = MsToRead(standIn.Input(), text);
        std::printf("%s: %s after %.0f ms\n", c.name, text ? "read" : "no answer", ms);
        // Never much longer than the bound; a window that answers in time is not cut short, and
        // one that does not is waited for the whole bound.
        EXPECT_LT(ms, kAnswerTimeoutMs + 250.0);
        if (c.read)
        {
            EXPECT_EQ(text, L"Command");
        }
        else
        {
            EXPECT_FALSE(text.has_value()) << "got " << Narrow(text.value_or(L""));
            EXPECT_GE(ms, kAnswerTimeoutMs - 20.0);
        }
    }
}

TEST_F(Host, HungWindowGivesNoAnswerWithinTheBoundAndAtOnceWhenKnownHung)
{
    StandInProcess standIn;
    const HWND input = standIn.Input();
    ASSERT_EQ(GetWindowString(input), L"Command");
    standIn.Hang(6500);
    std::optional<std::wstring> text;
    const double ms = MsToRead(input, text);
    EXPECT_FALSE(text.has_value()) << "got " << Narrow(text.value_or(L""));
    EXPECT_GE(ms, kAnswerTimeoutMs - 20.0) << "a window not yet known to be hung is waited for";
    EXPECT_LT(ms, kAnswerTimeoutMs + 250.0);

    // The system calls a window hung once its thread has taken no message for 5 s (Windows, and
    // Wine 8.0 alike); from then on the wait is given up at once.
    ASSERT_TRUE(WaitFor([&] { return IsHungAppWindow(standIn.Main()); }, 7000))
        << "the system never called the stand-in hung";
    const double hungMs = MsToRead(input, text);
    std::printf("not answering: %.0f ms; known hung: %.0f ms\n", ms, hungMs);
    EXPECT_FALSE(text.has_value());
    EXPECT_LT(hungMs, 100.0);

    EXPECT_TRUE(WaitFor([&] { return GetWindowString(input) == L"Command"; }, 10000))
        << "the text comes back when the hang ends";
}

TEST_F(Host, GoneWindowHasEmptyText)
{
    HWND gone = TestWindow(L"TestPanel", L"Text").get();
    ASSERT_FALSE(IsWindow(gone));
    EXPECT_EQ(GetWindowString(gone), L"");
    EXPECT_EQ(GetWindowString(nullptr), L"");
}

// Pixels that tell every screen position apart.
COLORREF PixelAt(int x, int y)
{
    return RGB(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF);
}

LRESULT CALLBACK PatternProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m != WM_PAINT)
        return DefWindowProcW(h, m, w, l);
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(h, &ps);
    RECT r{};
    GetClientRect(h, &r);
    std::vector<DWORD> pixels(static_cast<size_t>(r.right) * r.bottom);
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
        {
            const COLORREF c = PixelAt(x, y);
            pixels[static_cast<size_t>(y) * r.right + x] =
                (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = r.right;
    info.bmiHeader.biHeight = -r.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(dc, 0, 0, r.right, r.bottom, 0, 0, 0, r.bottom, pixels.data(), &info,
                      DIB_RGB_COLORS);
    EndPaint(h, &ps);
    return 0;
}

// Compares a 24-bit capture with the pattern at screen (left, top).
::testing::AssertionResult HoldsScreenPixels(const TBitmap &bmp, int left, int top)
{
    return PixelsAre(bmp, [&](int x, int y) { return PixelAt(left + x, top + y); });
}

TEST_F(Host, CaptureCopiesTheScreenRectangle)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PatternProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PatternWindow";
    RegisterClassW(&wc);
    const UniqueWindow w(CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"",
                                         WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                         wc.hInstance, nullptr));
    UpdateWindow(w.get());

    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    const bool copied = WaitFor([&] {
        return CaptureToBmp(10, 20, 100, 20, bmp) == CopyResult::Copied &&
               static_cast<bool>(HoldsScreenPixels(bmp, 10, 20));
    });
    EXPECT_EQ(bmp.Width(), 100);
    EXPECT_EQ(bmp.Height(), 20);
    EXPECT_EQ(bmp.PixelFormat(), pf24bit) << "sizing keeps the pixel format";
    EXPECT_TRUE(copied);
    EXPECT_TRUE(HoldsScreenPixels(bmp, 10, 20));
}

// Monitors of different sizes or offsets leave gaps in the virtual screen that no monitor shows;
// a strip there would be copied as black and read as uniform.
struct MonitorsCase
{
    const char *name;
    std::vector<RECT> monitors;
    POINT strip; // top-left corner of a 100 x 20 strip
    bool onMonitors;
};

TEST(Monitors, StripIsCopiedOnlyWhenItLiesWhollyOnTheMonitors)
{
    const RECT hd{0, 0, 1920, 1080};
    const RECT hdRight{1920, 0, 3840, 1080};
    const RECT qhdRight{1920, 0, 4480, 1440};
    const RECT hdLeft{-1920, 0, 0, 1080};
    const RECT qhd{0, 0, 2560, 1440};
    const MonitorsCase cases[] = {
        {"one monitor, strip on it", {hd}, {10, 20}, true},
        {"one monitor, strip partly off its right edge", {hd}, {1870, 500}, false},
        {"one monitor, strip wholly off it", {hd}, {3000, 500}, false},
        {"one monitor, strip ending on its right edge", {hd}, {1820, 500}, true},
        {"one monitor, strip starting on its right edge", {hd}, {1920, 500}, false},
        {"one monitor, strip ending on its bottom edge", {hd}, {500, 1060}, true},
        {"one monitor, strip starting on its bottom edge", {hd}, {500, 1080}, false},
        {"two equal side by side, strip across the seam", {hd, hdRight}, {1870, 500}, true},
        {"two equal side by side, strip below both", {hd, hdRight}, {1870, 1075}, false},
        {"1080p beside 1440p, strip in the gap below the shorter",
         {hd, qhdRight},
         {100, 1200},
         false},
        {"1080p beside 1440p, strip partly in the gap", {hd, qhdRight}, {100, 1070}, false},
        {"1080p beside 1440p, strip across the seam", {hd, qhdRight}, {1870, 500}, true},
        {"1080p beside 1440p, strip across the seam and into the gap",
         {hd, qhdRight},
         {1870, 1070},
         false},
        {"1080p beside 1440p, strip on the taller below the shorter's bottom",
         {hd, qhdRight},
         {2000, 1200},
         true},
        {"monitor at negative coordinates, strip on it", {hdLeft, qhd}, {-1000, 500}, true},
        {"monitor at negative coordinates, strip across the seam", {hdLeft, qhd}, {-50, 500}, true},
        {"monitor at negative coordinates, strip in the gap below it",
         {hdLeft, qhd},
         {-100, 1200},
         false},
        {"monitor at negative coordinates, strip left of it", {hdLeft, qhd}, {-2000, 500}, false},
        {"two mirrored monitors, strip partly off both", {hd, hd}, {1870, 500}, false},
        {"no monitors", {}, {10, 20}, false},
    };
    for (const MonitorsCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        const RECT strip{c.strip.x, c.strip.y, c.strip.x + 100, c.strip.y + 20};
        EXPECT_EQ(WhollyOnMonitors(strip, c.monitors), c.onMonitors);
    }
}

// This system's own monitors: each lies within the virtual screen, and together they cover the
// primary monitor's origin. Xvfb shows one screen; monitors side by side cannot be made here.
TEST(Monitors, ThisSystemsMonitorsLieInTheVirtualScreen)
{
    const std::vector<RECT> monitors = MonitorRects();
    ASSERT_FALSE(monitors.empty());
    const RECT virtualScreen{
        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
        GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    std::printf("%zu monitor(s) here:", monitors.size());
    for (const RECT &m : monitors)
    {
        std::printf(" (%ld, %ld)-(%ld, %ld)", m.left, m.top, m.right, m.bottom);
        RECT inside{};
        IntersectRect(&inside, &m, &virtualScreen);
        EXPECT_TRUE(EqualRect(&inside, &m));
    }
    std::printf("\n");
    EXPECT_TRUE(WhollyOnMonitors({0, 0, 100, 20}, monitors));
}

} // namespace
