// Both sides of the monitor's answer with its last looks' records.
#include "app/RecentLooks.h"
#include "win32/UniqueHandle.h"

namespace pimbrel
{

namespace
{

// How long the monitor waits for the asking window to take its records: as long as it waits for
// the CAD program's answer, so that a stuck asker holds the monitor up no longer than that.
constexpr UINT kTakeTimeoutMs = 500;
// How long the asker waits for the monitor, which may itself be waiting that long for the CAD
// program when asked.
constexpr UINT kAskTimeoutMs = 2000;

// True when every field a reader acts on holds a value a monitor can write: the data come from
// another process.
bool Plausible(const LookRecord &r)
{
    return r.verdict <= Verdict::BusyNoAnswer && r.reason <= Reason::Differs &&
           r.copy <= CopyResult::Failed && r.cornerLength <= kMaxWindowTextLength &&
           r.corner[kCornerKept] == L'\0' && r.differsLine >= -1 && r.differsLine < kStripHeight &&
           r.differsByte >= -1 && r.differsByte < kStripWidth * 3;
}

struct Asked
{
    HWND monitor;
    std::optional<std::vector<LookRecord>> records;
};

LRESULT CALLBACK AskerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(
                              reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams));
    if (message != WM_COPYDATA)
        return DefWindowProcW(window, message, wParam, lParam);
    // Any window may send this one data: only the monitor asked, with the right tag, is heard.
    auto *asked = reinterpret_cast<Asked *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto &data = *reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    if (!asked || reinterpret_cast<HWND>(wParam) != asked->monitor ||
        data.dwData != kRecentLooksTag || data.cbData == 0 || data.cbData % sizeof(LookRecord))
        return FALSE;
    try
    {
        const auto *first = static_cast<const LookRecord *>(data.lpData);
        std::vector<LookRecord> records(first, first + data.cbData / sizeof(LookRecord));
        for (const LookRecord &r : records)
            if (!Plausible(r))
                return FALSE;
        asked->records = std::move(records);
    }
    catch (...)
    {
        return FALSE; // no exception may cross the window procedure
    }
    return TRUE;
}

} // namespace

LRESULT SendRecentLooks(HWND monitor, HWND asker, const std::vector<LookRecord> &records)
{
    if (!IsWindow(asker) || records.empty())
        return 0;
    COPYDATASTRUCT data{kRecentLooksTag, static_cast<DWORD>(records.size() * sizeof(LookRecord)),
                        const_cast<LookRecord *>(records.data())};
    DWORD_PTR took = 0;
    const bool sent = SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(monitor),
                                          reinterpret_cast<LPARAM>(&data),
                                          SMTO_NORMAL | SMTO_ABORTIFHUNG, kTakeTimeoutMs, &took);
    return sent && took ? static_cast<LRESULT>(records.size()) : 0;
}

std::optional<std::vector<LookRecord>> AskRecentLooks(HWND monitor)
{
    static const UINT message = RegisterWindowMessageW(kRecentLooksMessage);
    constexpr wchar_t kAskerClass[] = L"PimbrelRecentLooksAsker";
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = AskerProc;
    wc.hInstance = instance;
    wc.lpszClassName = kAskerClass;
    RegisterClassW(&wc); // fails harmlessly once the class is there
    Asked asked{monitor, std::nullopt};
    const UniqueWindow asker(CreateWindowExW(0, kAskerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, instance, &asked));
    DWORD_PTR took = 0;
    if (!asker || message == 0 ||
        !SendMessageTimeoutW(monitor, message, reinterpret_cast<WPARAM>(asker.get()), 0,
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kAskTimeoutMs, &took) ||
        took == 0)
        return std::nullopt;
    return asked.records;
}

} // namespace pimbrel
