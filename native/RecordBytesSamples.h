// Records' bytes as a monitor of this version sends them, for the native tests, the fuzz target's
// seeds and the program that writes them.
#pragma once

#include "app/RecordBytes.h"

#include <cstring>
#include <vector>

namespace pimbrel::wire
{

// A record as a monitor writes it after a READY look.
inline Record Plausible()
{
    Record r{};
    r.number = 1;
    r.verdict = 1;
    r.reason = kLastReason - 1; // Uniform
    r.began = 100;
    for (int step = 0; step < kSteps; ++step)
        r.ended[step] = 101 + step;
    r.awareness = kLastAwareness;
    r.rect = {0, 0, 400, 30};
    r.view = 1; // on view
    r.strip = {15, 10, 115, 30};
    r.stripPhysical = {15, 10, 115, 30};
    r.copy = 1;
    r.rectAfter = r.rect;
    r.differsLine = -1;
    r.differsByte = -1;
    return r;
}

// The header and the records after it.
inline std::vector<unsigned char> Payload(const std::vector<Record> &records)
{
    Header header;
    header.count = static_cast<std::uint32_t>(records.size());
    std::vector<unsigned char> bytes(sizeof header + records.size() * sizeof(Record));
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!records.empty())
        std::memcpy(bytes.data() + sizeof header, records.data(), records.size() * sizeof(Record));
    return bytes;
}

} // namespace pimbrel::wire
