// Both sides of the monitor's answer with its last looks' records.
#include "app/RecentLooks.h"
#include "win32/UniqueHandle.h"

#include <cstddef>
#include <cstring>

namespace pimbrel
{

namespace
{

// How long the monitor waits for the asking window to take its records: as long as it waits for
// the CAD program's answer, so that a stuck asker holds the monitor up no longer than that.
constexpr UINT kTakeTimeoutMs = kAnswerTimeoutMs;

struct Asked
{
    HWND monitor;
    bool sent = false; // a WM_COPYDATA came from the monitor with the tag
    RecentLooks answer;
};

// Reads what the monitor sent into answer: the header first, then every record checked.
void Take(const COPYDATASTRUCT &data, RecentLooks &answer)
{
    using Outcome = RecentLooks::Outcome;
    RecentLooksHeader header;
    const auto *bytes = static_cast<const unsigned char *>(data.lpData);
    if (data.cbData < sizeof header)
    {
        answer = {Outcome::Malformed, {}, 0, L"header"};
        return;
    }
    std::memcpy(&header, bytes, sizeof header);
    if (header.version != kLookRecordVersion)
    {
        answer = {Outcome::OtherVersion, {}, header.version, nullptr};
        return;
    }
    if (header.recordSize != sizeof(LookRecord) ||
        data.cbData != sizeof header + std::size_t{header.count} * sizeof(LookRecord))
    {
        answer = {Outcome::Malformed, {}, 0, L"count"};
        return;
    }
    std::vector<LookRecord> records(header.count);
    for (std::uint32_t i = 0; i < header.count; ++i)
    {
        const unsigned char *record = bytes + sizeof header + i * sizeof(LookRecord);
        if (const wchar_t *field = ImplausibleField(record))
        {
            answer = {Outcome::Malformed, {}, 0, field};
            return;
        }
        std::memcpy(&records[i], record, sizeof(LookRecord));
    }
    answer = {Outcome::Records, std::move(records), 0, nullptr};
}

LRESULT CALLBACK AskerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(
                              reinterpret_cast<const CREATESTRUCTW *>(lParam)->lpCreateParams));
    if (message != WM_COPYDATA)
        return DefWindowProcW(window, message, wParam, lParam);
    // Any window may send this one data: only the monitor asked, with the tag, is heard.
    auto *asked = reinterpret_cast<Asked *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto &data = *reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    if (!asked || asked->sent || reinterpret_cast<HWND>(wParam) != asked->monitor ||
        data.dwData != kRecentLooksTag)
        return FALSE;
    asked->sent = true;
    try
    {
        Take(data, asked->answer);
    }
    catch (...)
    {
        asked->answer = {RecentLooks::Outcome::Malformed, {}, 0, L"count"};
    }
    return asked->answer.outcome == RecentLooks::Outcome::Records; // no exception crosses here
}

} // namespace

const wchar_t *ImplausibleField(const unsigned char *record)
{
    // A bool of any byte but 0 or 1 cannot even be read as one.
    static constexpr struct
    {
        std::size_t offset;
        const wchar_t *name;
    } kBools[] = {
        {offsetof(LookRecord, enabled), L"enabled"},
        {offsetof(LookRecord, hung), L"hung"},
        {offsetof(LookRecord, dpiCalls), L"dpiCalls"},
        {offsetof(LookRecord, measured), L"measured"},
        {offsetof(LookRecord, stretched), L"stretched"},
        {offsetof(LookRecord, answered), L"answered"},
        {offsetof(LookRecord, cornerIsCad), L"cornerIsCad"},
    };
    for (const auto &b : kBools)
        if (record[b.offset] > 1)
            return b.name;
    LookRecord r;
    std::memcpy(&r, record, sizeof r);
    if (r.number == 0 || r.number > kLastLookMax)
        return L"number";
    if (r.verdict > Verdict::BusyNoAnswer)
        return L"verdict";
    if (r.reason > Reason::Differs)
        return L"reason";
    // Every step the look reached ended after the one before it, and the last, shown, always.
    std::int64_t last = r.began;
    for (const std::int64_t ended : r.ended)
        if (ended != 0)
        {
            if (ended < last)
                return L"ended";
            last = ended;
        }
    if (r.began <= 0 || r.ended[kShow] == 0)
        return L"ended";
    if (r.awareness < DPI_AWARENESS_INVALID || r.awareness > DPI_AWARENESS_PER_MONITOR_AWARE)
        return L"awareness";
    if (r.cornerLength > kMaxWindowTextLength || r.corner[kCornerKept] != L'\0')
        return L"corner";
    if (r.view > DesktopView::SessionNotShown)
        return L"view";
    if (r.copy > CopyResult::Failed)
        return L"copy";
    if (r.differsLine < -1 || r.differsLine >= kStripHeight || r.differsByte < -1 ||
        r.differsByte >= kStripWidth * 3)
        return L"differs";
    return nullptr;
}

LRESULT SendRecentLooks(HWND monitor, HWND asker, const std::vector<LookRecord> &records)
{
    if (!IsWindow(asker))
        return 0;
    RecentLooksHeader header;
    header.count = static_cast<std::uint32_t>(records.size());
    std::vector<unsigned char> bytes(sizeof header + records.size() * sizeof(LookRecord));
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!records.empty())
        std::memcpy(bytes.data() + sizeof header, records.data(),
                    records.size() * sizeof(LookRecord));
    COPYDATASTRUCT data{kRecentLooksTag, static_cast<DWORD>(bytes.size()), bytes.data()};
    DWORD_PTR took = 0;
    const bool sent = SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(monitor),
                                          reinterpret_cast<LPARAM>(&data),
                                          SMTO_NORMAL | SMTO_ABORTIFHUNG, kTakeTimeoutMs, &took);
    return sent && took ? static_cast<LRESULT>(records.size()) : 0;
}

RecentLooks AskRecentLooks(HWND monitor)
{
    using Outcome = RecentLooks::Outcome;
    static const UINT message = RegisterWindowMessageW(kRecentLooksMessage);
    constexpr wchar_t kAskerClass[] = L"PimbrelRecentLooksAsker";
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = AskerProc;
    wc.hInstance = instance;
    wc.lpszClassName = kAskerClass;
    RegisterClassW(&wc); // fails harmlessly once the class is there
    Asked asked{monitor, false, {}};
    const UniqueWindow asker(CreateWindowExW(0, kAskerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, instance, &asked));
    if (!asker || message == 0)
        return {};
    DWORD_PTR took = 0;
    if (!SendMessageTimeoutW(monitor, message, reinterpret_cast<WPARAM>(asker.get()), 0,
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kAskTimeoutMs, &took))
    {
        // User Interface Privilege Isolation drops a message to a window of a higher integrity
        // level and says so.
        RecentLooks answer;
        answer.outcome =
            GetLastError() == ERROR_ACCESS_DENIED ? Outcome::Refused : Outcome::NoAnswer;
        return answer;
    }
    if (!asked.sent)
        return {Outcome::NotSent, {}, 0, nullptr};
    return std::move(asked.answer);
}

} // namespace pimbrel
