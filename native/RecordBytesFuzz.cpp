// The check of the records' bytes against inputs nobody thought of: whatever it lets through, an
// asker copies into records and reads as the report does, so that AddressSanitizer and
// UndefinedBehaviorSanitizer see a bool that is no bool, or a rectangle whose arithmetic overflows.
#include "app/RecordBytes.h"

#include <cstdint>
#include <cstring>

using namespace pimbrel::wire;

namespace
{

// A finding: libFuzzer keeps the input that led here.
void Require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// What the report reckons from a rectangle: its size, and the probe points and strip within it.
std::int64_t Reckon(const Rect &r)
{
    const std::int32_t width = r.right - r.left, height = r.bottom - r.top;
    const std::int32_t second = r.left + 118, bottom = r.bottom - 1, strip = r.bottom - 20;
    return std::int64_t{width} + height + second + bottom + strip;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Parsed parsed = Parse(data, size);
    switch (parsed.outcome)
    {
    case Parsed::Outcome::Malformed:
        Require(parsed.field != nullptr && parsed.count == 0);
        return 0;
    case Parsed::Outcome::OtherVersion:
        Require(parsed.version != kVersion && parsed.field == nullptr);
        return 0;
    case Parsed::Outcome::Records:
        break;
    }
    Require(parsed.count <= kRecordsKept && size == sizeof(Header) + parsed.count * sizeof(Record));
    volatile std::int64_t sink = 0;
    for (std::uint32_t i = 0; i < parsed.count; ++i)
    {
        Record r;
        std::memcpy(&r, data + sizeof(Header) + i * sizeof(Record), sizeof r);
        const bool bools[] = {r.enabled,   r.hung,     r.dpiCalls,     r.measured,
                              r.stretched, r.answered, r.answeredLate, r.cornerIsCad};
        for (const bool b : bools)
            sink = sink ^ b;
        sink = sink ^ (Reckon(r.rect) + Reckon(r.strip) + Reckon(r.stripPhysical));
        // The step times as the report gives them: each from the end of the one before.
        std::int64_t from = r.began;
        for (const std::int64_t ended : r.ended)
            if (ended != 0)
            {
                Require(ended >= from);
                sink = sink ^ (ended - from);
                from = ended;
            }
        Require(r.corner[kCornerChars] == u'\0' && r.differsLine < kStripRows &&
                r.differsByte < kStripBytes);
    }
    return 0;
}
