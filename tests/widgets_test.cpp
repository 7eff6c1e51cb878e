// The widget layer's own machinery against the real window system: the handle owner and what
// each kind calls "no handle", the scope guard, and the system's error code in the errors of
// failed window-system calls.
#include "widgets/Form.h"
#include "win32/LastError.h"
#include "win32/ScopeExit.h"
#include "win32/UniqueHandle.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace
{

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

TEST(LastError, FailedWindowCreationNamesTheSystemsCode)
{
    // A child window needs a parent: the window system refuses to create one without.
    const TFormLayout orphan = {
        .className = L"WidgetsTestOrphan",
        .caption = L"",
        .clientWidth = 10,
        .clientHeight = 10,
        .screenCenter = false,
        .left = 0,
        .top = 0,
        .style = WS_CHILD,
        .stayOnTop = false,
        .color = clBtnFace,
        .fontName = L"Tahoma",
        .fontHeight = -11,
        .fontColor = clWindowText,
    };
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
