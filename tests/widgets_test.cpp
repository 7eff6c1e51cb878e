// The widget layer's own machinery against the real window system: no exception thrown by a
// handler crosses a window procedure, the handle owner and what each kind calls "no handle", the
// scope guard, the thread's DPI awareness for a scope, and the system's error code in the errors of
// failed window-system calls.
#include "testsupport/MessageBoxes.h"
#include "widgets/Application.h"
#include "widgets/Edit.h"
#include "widgets/Form.h"
#include "widgets/Timer.h"
#include "testsupport/MessageCounter.h"
#include "testsupport/Wait.h"
#include "win32/DpiAwareness.h"
#include "win32/LastError.h"
#include "win32/ScopeExit.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

const TFormLayout kLayout = {
    .className = L"WidgetsTestForm",
    .caption = L"Widgets test",
    .clientWidth = 100,
    .clientHeight = 50,
    .screenCenter = false,
    .left = 10,
    .top = 10,
    .style = WS_OVERLAPPED | WS_CAPTION,
    .stayOnTop = false,
    .color = clBtnFace,
    .fontName = L"Tahoma",
    .fontHeight = -11,
    .fontColor = clWindowText,
};

// A form that runs onApp for WM_APP.
class AppMessageForm : public TForm
{
  public:
    AppMessageForm() : TForm(kLayout)
    {
    }
    std::function<void()> onApp;

  protected:
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP)
        {
            onApp();
            return 0;
        }
        return TForm::HandleMessage(hwnd, message, wParam, lParam);
    }
};

struct Outcome
{
    std::wstring boxText; // empty: no box
    bool escaped;         // an exception came out of the window system to the sender
};

// Runs send on this thread while another thread waits for the message box it should cause,
// reads its text and closes it: the box is modal on this thread.
Outcome SendAndReadTheBox(const std::function<void()> &send)
{
    const DWORD gui = GetCurrentThreadId();
    std::atomic<bool> sent = false;
    Outcome outcome{L"", false};
    std::jthread watcher([&] { // joined however the call leaves
        if (const HWND box = WaitForMessageBox(gui, kMachineWaitMs, [&] { return sent.load(); }))
        {
            outcome.boxText = MessageBoxText(box);
            PressOk(box);
        }
    });
    try
    {
        send();
    }
    catch (...)
    {
        outcome.escaped = true;
    }
    sent = true;
    watcher.join();
    return outcome;
}

TEST(ExceptionBoundary, HandlerErrorsReachTheApplicationsBoxAndNotTheWindowSystem)
{
    AppMessageForm form;
    TTimer timer(100, false); // ticks only when sent WM_TIMER here
    const struct
    {
        const char *name;
        std::function<void()> raise;
        const wchar_t *boxText;
    } errors[] = {
        {"std::runtime_error", [] { throw std::runtime_error("Handler failed"); },
         L"Handler failed"},
        {"an int", [] { throw 42; }, L"Unknown error"},
    };
    for (const auto &e : errors)
    {
        SCOPED_TRACE(e.name);
        timer.OnTimer = [&](TObject *) { e.raise(); };
        Outcome o = SendAndReadTheBox([&] { SendMessageW(timer.Handle(), WM_TIMER, 1, 0); });
        EXPECT_FALSE(o.escaped) << "from OnTimer";
        EXPECT_EQ(o.boxText, e.boxText) << "from OnTimer";

        form.onApp = e.raise;
        o = SendAndReadTheBox([&] { SendMessageW(form.Handle(), WM_APP, 0, 0); });
        EXPECT_FALSE(o.escaped) << "from a form message";
        EXPECT_EQ(o.boxText, e.boxText) << "from a form message";
    }
    // The failed ticks have ended: the next one runs.
    int ticks = 0;
    timer.OnTimer = [&](TObject *) { ++ticks; };
    SendMessageW(timer.Handle(), WM_TIMER, 1, 0);
    EXPECT_EQ(ticks, 1);
}

// The form's colour messages find the edit by the mark our layer sets on its window, so no other
// EDIT is taken for one of ours, whatever its GWLP_USERDATA holds, and ours is still found after
// something else subclasses it (an accessibility or automation tool; here a message counter).
// Found, its text is painted in its own colour; otherwise in the system's.
TEST(WindowObject, OnlyOurEditIsFoundAsAnEditAndPaintedInItsColour)
{
    AppMessageForm form;
    TEdit ours(form, {0, 0, 50, 20}, L"Ours");
    TEdit subclassed(form, {0, 25, 50, 20}, L"Subclassed");
    ours.SetFontColor(clBlue);
    subclassed.SetFontColor(clRed);
    const MessageCounter after(subclassed.Handle());
    ASSERT_NE(GetWindowLongPtrW(subclassed.Handle(), GWLP_WNDPROC),
              GetWindowLongPtrW(ours.Handle(), GWLP_WNDPROC));
    const UniqueWindow other(CreateWindowExW(0, L"EDIT", L"Not ours", WS_CHILD, 0, 50, 50, 20,
                                             form.Handle(), nullptr, GetModuleHandleW(nullptr),
                                             nullptr));
    ASSERT_TRUE(other);
    SetWindowLongPtrW(other.get(), GWLP_USERDATA, 0x1234);

    const struct
    {
        const char *name;
        HWND window;
        const TEdit *edit;
    } cases[] = {
        {"our edit", ours.Handle(), &ours},
        {"our edit, subclassed again after us", subclassed.Handle(), &subclassed},
        {"another EDIT with a value in GWLP_USERDATA", other.get(), nullptr},
        {"the form itself", form.Handle(), nullptr},
    };
    const UniqueDc dc(CreateCompatibleDC(nullptr));
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectOf<TEdit>(c.window), c.edit);
        SetTextColor(dc.get(), RGB(1, 2, 3));
        SendMessageW(form.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.get()),
                     reinterpret_cast<LPARAM>(c.window));
        EXPECT_EQ(GetTextColor(dc.get()),
                  c.edit ? ColorToRGB(c.edit->FontColor()) : GetSysColor(COLOR_WINDOWTEXT));
    }
}

// Every handle the counting close function was given, in order. The handles are made-up values:
// closing only records them.
std::vector<HANDLE> &Closed()
{
    static std::vector<HANDLE> closed;
    return closed;
}

BOOL WINAPI CountingClose(HANDLE handle)
{
    Closed().push_back(handle);
    return TRUE;
}

using Counted = UniqueHandle<HANDLE, CountingClose>;
using CountedOrInvalid = UniqueHandle<HANDLE, CountingClose, -1>;
const HANDLE kLive = reinterpret_cast<HANDLE>(0x1234);
const HANDLE kOther = reinterpret_cast<HANDLE>(0x5678);

TEST(Owner, InvalidValueIsFalseAndNeverClosed)
{
    Closed().clear();
    {
        Counted none, failed(nullptr);
        CountedOrInvalid noneOrInvalid, failedOrInvalid(INVALID_HANDLE_VALUE);
        EXPECT_FALSE(none);
        EXPECT_FALSE(failed);
        EXPECT_FALSE(noneOrInvalid);
        EXPECT_FALSE(failedOrInvalid);
        EXPECT_EQ(noneOrInvalid.get(), INVALID_HANDLE_VALUE);
        none.reset();
        failedOrInvalid.reset();
        Counted moved(std::move(failed));
        EXPECT_FALSE(moved);
    }
    EXPECT_TRUE(Closed().empty()) << Closed().size() << " closed";
}

TEST(Owner, LiveHandleIsClosedExactlyOnce)
{
    const struct
    {
        const char *name;
        std::function<void()> use;
        std::vector<HANDLE> closed; // in order, once all owners are gone
    } cases[] = {
        {"destroyed", [] { const Counted h(kLive); }, {kLive}},
        {"destroyed, invalid value -1", [] { const CountedOrInvalid h(kLive); }, {kLive}},
        {"reset, then destroyed",
         [] {
             Counted h(kLive);
             h.reset();
             EXPECT_FALSE(h);
         },
         {kLive}},
        {"reset to another",
         [] {
             Counted h(kLive);
             h.reset(kOther);
             EXPECT_EQ(Closed(), std::vector<HANDLE>{kLive});
         },
         {kLive, kOther}},
        {"moved into a new owner",
         [] {
             Counted from(kLive);
             const Counted to(std::move(from));
             EXPECT_FALSE(from);
             EXPECT_EQ(to.get(), kLive);
         },
         {kLive}},
        {"moved over a live owner",
         [] {
             Counted from(kLive), to(kOther);
             to = std::move(from);
             EXPECT_EQ(Closed(), std::vector<HANDLE>{kOther});
             EXPECT_EQ(to.get(), kLive);
         },
         {kOther, kLive}},
        {"released",
         [] {
             Counted h(kLive);
             EXPECT_EQ(h.release(), kLive);
             EXPECT_FALSE(h);
         },
         {}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Closed().clear();
        c.use();
        EXPECT_EQ(Closed(), c.closed);
    }
}

// The owner for kernel handles whose creator fails with INVALID_HANDLE_VALUE, on real calls.
TEST(Owner, FileHandleTellsFailureFromAHandle)
{
    const UniqueFileHandle missing(CreateFileW(L"C:\\no such folder\\no such file", GENERIC_READ, 0,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(missing.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(missing);
    const UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    EXPECT_TRUE(snapshot);
}

TEST(ScopeGuard, RunsOnNormalExitAndOnException)
{
    int runs = 0;
    {
        const ScopeExit guard([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1) << "normal exit";
    EXPECT_THROW(
        {
            const ScopeExit guard([&] { ++runs; });
            throw std::runtime_error("leaving");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 2) << "exception";
}

// A context the system takes holds for the scope only; one it refuses (SetThreadDpiAwarenessContext
// returns null, as documented for an invalid context) leaves the thread as it was, and the scope
// says so, so that nothing read in it passes for coordinates of the awareness asked for.
TEST(DpiScope, TakenContextHoldsForTheScopeARefusedOneIsReported)
{
    const DpiCalls dpi = DpiCalls::Get();
    if (!dpi.Supported())
        GTEST_SKIP() << "no SetThreadDpiAwarenessContext here (before Windows 10 1607); nothing "
                        "to do on Windows that old";
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI *)();
    const auto getContext = reinterpret_cast<GetContext>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetThreadDpiAwarenessContext")));
    ASSERT_NE(getContext, nullptr);
    const auto thread = [&] { return dpi.awarenessOf(getContext()); };

    const ThreadDpiScope unaware(DPI_AWARENESS_CONTEXT_UNAWARE);
    ASSERT_FALSE(unaware.Failed());
    ASSERT_EQ(thread(), DPI_AWARENESS_UNAWARE);
    {
        const PerMonitorDpiScope physical;
        EXPECT_FALSE(physical.Failed());
        EXPECT_EQ(thread(), DPI_AWARENESS_PER_MONITOR_AWARE);
    }
    EXPECT_EQ(thread(), DPI_AWARENESS_UNAWARE) << "given back when the scope ends";
    {
        const ThreadDpiScope refused(reinterpret_cast<DPI_AWARENESS_CONTEXT>(INT_PTR{-12345}));
        EXPECT_TRUE(refused.Failed());
        EXPECT_EQ(thread(), DPI_AWARENESS_UNAWARE) << "inside the refused scope";
    }
    EXPECT_EQ(thread(), DPI_AWARENESS_UNAWARE) << "after the refused scope";
}

TEST(LastError, FailedWindowCreationNamesTheSystemsCode)
{
    // A child window needs a parent: the window system refuses to create one without.
    TFormLayout orphan = kLayout;
    orphan.className = L"WidgetsTestOrphan";
    orphan.style = WS_CHILD;
    try
    {
        const TForm form(orphan);
        ADD_FAILURE() << "a child window without a parent was created";
    }
    catch (const std::runtime_error &e)
    {
        EXPECT_STREQ(e.what(), "Cannot create the window (error 1406)"); // ERROR_TLW_WITH_WSCHILD
    }
}

} // namespace
