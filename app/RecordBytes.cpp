// The check of the records' bytes: nothing in them is taken on trust, as they come from another
// process.
#include "app/RecordBytes.h"

#include <cstring>

namespace pimbrel::wire
{

namespace
{

bool InRange(const Rect &r)
{
    const auto in = [](std::int32_t c) { return c >= -kCoordinateLimit && c <= kCoordinateLimit; };
    return in(r.left) && in(r.top) && in(r.right) && in(r.bottom) && r.left <= r.right &&
           r.top <= r.bottom;
}

// The first field of a record that no monitor of this version writes, or nullptr.
const wchar_t *ImplausibleField(const unsigned char *bytes)
{
    // A bool of any byte but 0 or 1 cannot even be read as one: these are checked as bytes.
    static constexpr struct
    {
        std::size_t offset;
        const wchar_t *name;
    } kBools[] = {
        {offsetof(Record, enabled), L"enabled"},
        {offsetof(Record, hung), L"hung"},
        {offsetof(Record, dpiCalls), L"dpiCalls"},
        {offsetof(Record, measured), L"measured"},
        {offsetof(Record, stretched), L"stretched"},
        {offsetof(Record, redrawDue), L"redrawDue"},
        {offsetof(Record, redrawDueAfter), L"redrawDueAfter"},
        {offsetof(Record, answered), L"answered"},
        {offsetof(Record, answeredLate), L"answeredLate"},
        {offsetof(Record, cornerIsCad), L"cornerIsCad"},
    };
    for (const auto &b : kBools)
        if (bytes[b.offset] > 1)
            return b.name;
    Record r;
    std::memcpy(&r, bytes, sizeof r);
    if (r.number == 0 || r.number > kLastLookMax)
        return L"number";
    if (r.verdict > kLastVerdict)
        return L"verdict";
    if (r.reason > kLastReason)
        return L"reason";
    if (r.began <= 0)
        return L"began";
    // Every step the look reached ended after the one before it, and the last, shown, always.
    std::int64_t last = r.began;
    for (const std::int64_t ended : r.ended)
        if (ended != 0)
        {
            if (ended < last)
                return L"ended";
            last = ended;
        }
    if (r.ended[kShowStep] == 0)
        return L"ended";
    if (r.awareness < kFirstAwareness || r.awareness > kLastAwareness)
        return L"awareness";
    if (!InRange(r.rect))
        return L"rect";
    if (r.cornerLength > kMaxTextLength || r.corner[kCornerChars] != u'\0')
        return L"corner";
    if (!InRange(r.strip))
        return L"strip";
    if (!InRange(r.stripPhysical))
        return L"stripPhysical";
    if (r.view > kLastView)
        return L"view";
    if (r.copy > kLastCopy)
        return L"copy";
    if (!InRange(r.rectAfter))
        return L"rectAfter";
    if (r.differsLine < -1 || r.differsLine >= kStripRows || r.differsByte < -1 ||
        r.differsByte >= kStripBytes)
        return L"differs";
    return nullptr;
}

} // namespace

Parsed Parse(const unsigned char *bytes, std::size_t size) noexcept
{
    using Outcome = Parsed::Outcome;
    Header header;
    if (size < sizeof header)
        return {Outcome::Malformed, 0, 0, L"header"};
    std::memcpy(&header, bytes, sizeof header);
    if (header.version != kVersion)
        return {Outcome::OtherVersion, 0, header.version, nullptr};
    if (header.recordSize != sizeof(Record) || header.count > kRecordsKept ||
        size != sizeof header + std::size_t{header.count} * sizeof(Record))
        return {Outcome::Malformed, 0, 0, L"count"};
    for (std::uint32_t i = 0; i < header.count; ++i)
        if (const wchar_t *field = ImplausibleField(bytes + sizeof header + i * sizeof(Record)))
            return {Outcome::Malformed, 0, 0, field};
    return {Outcome::Records, header.count, 0, nullptr};
}

} // namespace pimbrel::wire
