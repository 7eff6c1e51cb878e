// Both sides of the monitor's answer with its last looks' records.
#include "app/RecentLooksMessage.h"
#include "widgets/WindowObject.h"
#include "win32/UniqueHandle.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace pimbrel
{

// The records' bytes are a LookRecord's: every field where the check reads it, and every limit the
// check applies the one the look writes by. A change to LookRecord fails here until
// app/RecordBytes.h says the same.
#define PIMBREL_SAME_PLACE(field)                                                                  \
    static_assert(offsetof(LookRecord, field) == offsetof(wire::Record, field) &&                  \
                      sizeof LookRecord::field == sizeof wire::Record::field,                      \
                  "LookRecord::" #field " lies elsewhere than app/RecordBytes.h says")
PIMBREL_SAME_PLACE(number);
PIMBREL_SAME_PLACE(verdict);
PIMBREL_SAME_PLACE(reason);
PIMBREL_SAME_PLACE(began);
PIMBREL_SAME_PLACE(ended);
PIMBREL_SAME_PLACE(main);
PIMBREL_SAME_PLACE(command);
PIMBREL_SAME_PLACE(input);
PIMBREL_SAME_PLACE(root);
PIMBREL_SAME_PLACE(enabled);
PIMBREL_SAME_PLACE(hung);
PIMBREL_SAME_PLACE(dpiCalls);
PIMBREL_SAME_PLACE(awareness);
PIMBREL_SAME_PLACE(measured);
PIMBREL_SAME_PLACE(stretched);
PIMBREL_SAME_PLACE(rect);
PIMBREL_SAME_PLACE(atFirst);
PIMBREL_SAME_PLACE(atSecond);
PIMBREL_SAME_PLACE(view);
PIMBREL_SAME_PLACE(redrawDue);
PIMBREL_SAME_PLACE(redrawDueAfter);
PIMBREL_SAME_PLACE(answered);
PIMBREL_SAME_PLACE(answeredLate);
PIMBREL_SAME_PLACE(cornerIsCad);
PIMBREL_SAME_PLACE(cornerLength);
PIMBREL_SAME_PLACE(corner);
PIMBREL_SAME_PLACE(strip);
PIMBREL_SAME_PLACE(stripPhysical);
PIMBREL_SAME_PLACE(copy);
PIMBREL_SAME_PLACE(rectAfter);
PIMBREL_SAME_PLACE(atFirstAfter);
PIMBREL_SAME_PLACE(atSecondAfter);
PIMBREL_SAME_PLACE(reference);
PIMBREL_SAME_PLACE(differsLine);
PIMBREL_SAME_PLACE(differsByte);
PIMBREL_SAME_PLACE(differsValue);
PIMBREL_SAME_PLACE(pixels);
#undef PIMBREL_SAME_PLACE
static_assert(sizeof(LookRecord) == sizeof(wire::Record), "LookRecord has a field the bytes lack");
static_assert(offsetof(RECT, left) == offsetof(wire::Rect, left) &&
              offsetof(RECT, bottom) == offsetof(wire::Rect, bottom) &&
              sizeof(RECT) == sizeof(wire::Rect));
static_assert(wire::kVersion == kLookRecordVersion);
static_assert(wire::kSteps == kStepCount && wire::kShowStep == kShow);
static_assert(wire::kCornerChars == kCornerKept);
static_assert(wire::kStripRows == kStripHeight && wire::kStripBytes == kStripWidth * 3);
static_assert(wire::kLastCopy == static_cast<std::uint8_t>(CopyResult::Failed));
static_assert(wire::kLastView == static_cast<std::uint8_t>(DesktopView::SessionNotShown));
static_assert(wire::kFirstAwareness == DPI_AWARENESS_INVALID &&
              wire::kLastAwareness == DPI_AWARENESS_PER_MONITOR_AWARE);
static_assert(wire::kMaxTextLength == kMaxWindowTextLength);
// The last reason is the last one ReasonName knows: a reason added fails here until the bytes
// count it, so that the check never refuses what the look writes.
static_assert(std::wstring_view{ReasonName(static_cast<Reason>(wire::kLastReason))} != L"unknown" &&
                  std::wstring_view{ReasonName(static_cast<Reason>(wire::kLastReason + 1))} ==
                      L"unknown",
              "Reason's last value is not app/RecordBytes.h's kLastReason");

namespace
{

// How long the monitor waits for the asking window to take its records: as long as it waits for
// the CAD program's answer, so that a stuck asker holds the monitor up no longer than that.
constexpr UINT kTakeTimeoutMs = kAnswerTimeoutMs;

// The asking window's object: it hears one WM_COPYDATA, from the monitor it asked, with the tag.
struct Asker
{
    explicit Asker(HWND asked) : monitor(asked)
    {
        answer.records.reserve(wire::kRecordsKept); // so that taking them allocates nothing
    }

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_COPYDATA)
            return DefWindowProcW(window, message, wParam, lParam);
        // Any window may send this one data: only the monitor asked, with the tag, is heard.
        const auto &data = *reinterpret_cast<const COPYDATASTRUCT *>(lParam);
        if (sent || reinterpret_cast<HWND>(wParam) != monitor || data.dwData != kRecentLooksTag)
            return FALSE;
        sent = true;
        const auto *bytes = static_cast<const unsigned char *>(data.lpData);
        const wire::Parsed parsed = wire::Parse(bytes, bytes ? data.cbData : 0);
        using Outcome = AskedRecords::Outcome;
        switch (parsed.outcome)
        {
        case wire::Parsed::Outcome::Records:
            answer.outcome = Outcome::Records;
            answer.records.resize(parsed.count); // within the room made for them
            if (parsed.count != 0)
                std::memcpy(answer.records.data(), bytes + sizeof(wire::Header),
                            parsed.count * sizeof(LookRecord));
            return TRUE;
        case wire::Parsed::Outcome::OtherVersion:
            answer = {Outcome::OtherVersion, {}, parsed.version, nullptr};
            return FALSE;
        case wire::Parsed::Outcome::Malformed:
            answer = {Outcome::Malformed, {}, 0, parsed.field};
            return FALSE;
        }
        return FALSE;
    }

    HWND monitor;
    bool sent = false; // a WM_COPYDATA came from the monitor with the tag
    AskedRecords answer;
};

} // namespace

std::span<const unsigned char> WriteRecords(std::span<const LookRecord> older,
                                            std::span<const LookRecord> newer,
                                            std::span<unsigned char> bytes) noexcept
{
    wire::Header header;
    header.count = static_cast<std::uint32_t>(older.size() + newer.size());
    const std::size_t size = sizeof header + header.count * sizeof(LookRecord);
    if (header.count > wire::kRecordsKept || bytes.size() < size)
        return {};
    std::memcpy(bytes.data(), &header, sizeof header);
    unsigned char *at = bytes.data() + sizeof header;
    for (const std::span<const LookRecord> part : {older, newer})
        if (!part.empty())
        {
            std::memcpy(at, part.data(), part.size_bytes());
            at += part.size_bytes();
        }
    return bytes.first(size);
}

LRESULT SendRecentLooks(HWND monitor, HWND asker, std::span<const unsigned char> bytes) noexcept
{
    if (!IsWindow(asker) || bytes.size() < sizeof(wire::Header))
        return 0;
    COPYDATASTRUCT data{kRecentLooksTag, static_cast<DWORD>(bytes.size()),
                        const_cast<unsigned char *>(bytes.data())};
    DWORD_PTR took = 0;
    // SendMessageTimeoutW does not set the last error on every failure: cleared first, so that
    // what is read after it is this send's.
    SetLastError(0);
    if (!SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(monitor),
                             reinterpret_cast<LPARAM>(&data), SMTO_NORMAL | SMTO_ABORTIFHUNG,
                             kTakeTimeoutMs, &took))
        // User Interface Privilege Isolation drops WM_COPYDATA to a window of a higher integrity
        // level that does not let it through, and says so; the asker cannot see it otherwise.
        return GetLastError() == ERROR_ACCESS_DENIED ? kRecordsRefused : 0;
    return took ? static_cast<LRESULT>((bytes.size() - sizeof(wire::Header)) / sizeof(LookRecord))
                : 0;
}

AskedRecords AskRecentLooks(HWND monitor)
{
    using Outcome = AskedRecords::Outcome;
    static const UINT message = RegisterWindowMessageW(kRecentLooksMessage);
    constexpr wchar_t kAskerClass[] = L"PimbrelRecordsAsker";
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc<Asker>;
    wc.hInstance = instance;
    wc.lpszClassName = kAskerClass;
    RegisterClassW(&wc); // fails harmlessly once the class is there
    Asker asker(monitor);
    const UniqueWindow window(CreateWindowExW(0, kAskerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                              nullptr, instance, &asker));
    if (!window || message == 0)
        return {};
    // A report run as administrator asks a monitor that is not: WM_COPYDATA from it reaches this
    // window only when the window lets it through. This window alone, and it takes only the
    // monitor's answer (Asker). Should the system refuse, the monitor says so in its answer.
    ChangeWindowMessageFilterEx(window.get(), WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    DWORD_PTR took = 0;
    SetLastError(0); // as in SendRecentLooks
    if (!SendMessageTimeoutW(monitor, message, reinterpret_cast<WPARAM>(window.get()), 0,
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kAskTimeoutMs, &took))
    {
        // User Interface Privilege Isolation drops a message to a window of a higher integrity
        // level and says so.
        AskedRecords answer;
        answer.outcome =
            GetLastError() == ERROR_ACCESS_DENIED ? Outcome::QuestionRefused : Outcome::NoAnswer;
        return answer;
    }
    if (!asker.sent)
        return {took == static_cast<DWORD_PTR>(kRecordsRefused) ? Outcome::AnswerRefused
                                                                : Outcome::NotSent,
                {},
                0,
                nullptr};
    return std::move(asker.answer);
}

} // namespace pimbrel
