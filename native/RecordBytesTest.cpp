// The check of the records' bytes, without a window: every field that a monitor of this version
// writes only within a range has a row that steps outside it, named by the field the check must
// name, and a row at the range's edge that must pass.
#include "native/RecordBytesSamples.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace pimbrel::wire;
using Outcome = Parsed::Outcome;
using Bytes = std::vector<unsigned char>;

// Turns a field's name into a narrow string so that GoogleTest compares names by their text, not
// by pointer, and prints them readably on a mismatch. A null name becomes "(none)", so two absent
// names compare equal and an absent one differs from any real one.
std::string Narrow(const wchar_t *field)
{
    // Each wide character is cut to one char, which keeps the text intact only for ASCII names
    // such as those in the tables here.
    return field ? std::string(field, field + std::wcslen(field)) : "(none)";
}

// Each row changes a plausible record in one respect and sends it alone through Payload and Parse,
// so a refusal can only come from that change. A new range rule needs both kinds of row: without
// the one at the edge, a check that is too strict would go unnoticed.
TEST(RecordBytes, EachFieldOutOfItsRangeIsNamedAndItsEdgePasses)
{
    struct Row
    {
        const char *what;
        // A std::function, because the table mixes lambdas that capture nothing with those that
        // the rect helper returns, which carry a member pointer and a value.
        std::function<void(Record &)> change;
        // This one column settles all three expectations below: a name means Malformed with a
        // count of 0, null means Records with a count of 1.
        const wchar_t *field; // nullptr: the record passes
    };
    // Builds the change for a rectangle row, with a pointer to member choosing which of the
    // record's rectangles is replaced. The inner lambda captures by copy because it is called long
    // after this call's parameters are gone.
    const auto rect = [](Rect Record::*which, Rect value) {
        return [which, value](Record &r) { r.*which = value; };
    };
    // The limit belongs to the range on both sides: a rectangle from -L to L must pass, while -L -
    // 1 or L + 1 must be refused.
    constexpr std::int32_t L = kCoordinateLimit;
    const std::vector<Row> rows = {
        {"as a monitor writes it", [](Record &) {}, nullptr},
        {"number 0", [](Record &r) { r.number = 0; }, L"number"},
        {"the last number", [](Record &r) { r.number = pimbrel::kLastLookMax; }, nullptr},
        {"a number past the last", [](Record &r) { r.number = pimbrel::kLastLookMax + 1; },
         L"number"},
        {"the last verdict", [](Record &r) { r.verdict = kLastVerdict; }, nullptr},
        {"a verdict past the last", [](Record &r) { r.verdict = kLastVerdict + 1; }, L"verdict"},
        {"the last reason", [](Record &r) { r.reason = kLastReason; }, nullptr},
        {"a reason past the last", [](Record &r) { r.reason = kLastReason + 1; }, L"reason"},
        {"began at 0", [](Record &r) { r.began = 0; }, L"began"},
        {"began before the counter's start", [](Record &r) { r.began = INT64_MIN; }, L"began"},
        {"a step before the look began", [](Record &r) { r.ended[0] = r.began - 1; }, L"ended"},
        {"a step before the one before", [](Record &r) { r.ended[3] = r.ended[2] - 1; }, L"ended"},
        {"a step before the last one reached",
         [](Record &r) {
             // A step time of 0 means that the step was not reached, so the next step has to be
             // compared with the last one that was.
             r.ended[2] = 0;
             // Plausible() gives began 100 and step 1 the time 102, so step 3 becomes 101. That is
             // later than began and than the 0 in step 2; only a check that remembers 102 across
             // the gap refuses it.
             r.ended[3] = r.ended[1] - 1;
         },
         L"ended"},
        {"steps not reached, in order around them",
         [](Record &r) { r.ended[1] = r.ended[2] = r.ended[3] = r.ended[4] = 0; }, nullptr},
        {"steps that end together", [](Record &r) { r.ended[2] = r.ended[3] = r.ended[1]; },
         nullptr},
        {"shown at no time", [](Record &r) { r.ended[kShowStep] = 0; }, L"ended"},
        {"the first awareness", [](Record &r) { r.awareness = kFirstAwareness; }, nullptr},
        {"an awareness before the first", [](Record &r) { r.awareness = kFirstAwareness - 1; },
         L"awareness"},
        {"an awareness past the last", [](Record &r) { r.awareness = kLastAwareness + 1; },
         L"awareness"},
        {"rect at the limits", rect(&Record::rect, {-L, -L, L, L}), nullptr},
        {"rect left past the limit", rect(&Record::rect, {-L - 1, 0, 10, 10}), L"rect"},
        {"rect right past the limit", rect(&Record::rect, {0, 0, L + 1, 10}), L"rect"},
        {"rect top past the limit", rect(&Record::rect, {0, INT32_MIN, 10, 10}), L"rect"},
        {"rect bottom past the limit", rect(&Record::rect, {0, 0, 10, INT32_MAX}), L"rect"},
        {"rect right of its left", rect(&Record::rect, {10, 0, 9, 10}), L"rect"},
        {"rect bottom above its top", rect(&Record::rect, {0, 10, 10, 9}), L"rect"},
        {"the longest corner text", [](Record &r) { r.cornerLength = kMaxTextLength; }, nullptr},
        {"a corner text longer", [](Record &r) { r.cornerLength = kMaxTextLength + 1; }, L"corner"},
        {"corner characters to the end",
         [](Record &r) {
             for (int i = 0; i < kCornerChars; ++i)
                 r.corner[i] = u'x';
         },
         nullptr},
        {"corner characters without their end", [](Record &r) { r.corner[kCornerChars] = u'x'; },
         L"corner"},
        {"strip past the limit", rect(&Record::strip, {0, 0, L + 1, 20}), L"strip"},
        {"strip right of its left", rect(&Record::strip, {115, 10, 15, 30}), L"strip"},
        {"stripPhysical past the limit", rect(&Record::stripPhysical, {-L - 1, 0, 100, 20}),
         L"stripPhysical"},
        {"stripPhysical bottom above its top", rect(&Record::stripPhysical, {0, 20, 100, 0}),
         L"stripPhysical"},
        {"the last view", [](Record &r) { r.view = kLastView; }, nullptr},
        {"a view past the last", [](Record &r) { r.view = kLastView + 1; }, L"view"},
        {"rectAfter past the limit", rect(&Record::rectAfter, {0, 0, 10, L + 1}), L"rectAfter"},
        {"rectAfter right of its left", rect(&Record::rectAfter, {10, 0, 0, 10}), L"rectAfter"},
        {"the last copy result", [](Record &r) { r.copy = kLastCopy; }, nullptr},
        {"a copy result past the last", [](Record &r) { r.copy = kLastCopy + 1; }, L"copy"},
        {"the last differing byte",
         [](Record &r) {
             r.differsLine = kStripRows - 1;
             r.differsByte = kStripBytes - 1;
         },
         nullptr},
        {"a line before the first", [](Record &r) { r.differsLine = -2; }, L"differs"},
        {"a line past the strip", [](Record &r) { r.differsLine = kStripRows; }, L"differs"},
        {"a byte before the first", [](Record &r) { r.differsByte = -2; }, L"differs"},
        {"a byte past the line", [](Record &r) { r.differsByte = kStripBytes; }, L"differs"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        // A fresh record for each row, so that no change carries over into the next.
        Record r = Plausible();
        row.change(r);
        // The temporary vector lives until the end of this full expression, long enough for Parse
        // to read it. The size is written out as one header and one record, which is what Payload
        // builds from a single record.
        const Parsed parsed = Parse(Payload({r}).data(), sizeof(Header) + sizeof r);
        EXPECT_EQ(parsed.outcome, row.field ? Outcome::Malformed : Outcome::Records);
        // The outcome alone would also match a record refused for some other field; the name shows
        // that the intended rule refused it.
        EXPECT_EQ(Narrow(parsed.field), Narrow(row.field));
        // A refused payload must report no records, although its header counts one.
        EXPECT_EQ(parsed.count, row.field ? 0u : 1u);
    }
}

// A bool is checked as the byte it arrives as: reading 2 as a bool is undefined.
TEST(RecordBytes, EachBoolOfAnyByteButZeroOrOneIsNamed)
{
    // The list is kept by hand: a bool added to Record is tested only once it has a row here.
    const struct
    {
        // The offset lets the test write the raw byte. Assigning 2 to the member itself would
        // convert it to true and store an ordinary bool.
        std::size_t offset;
        const wchar_t *name;
    } bools[] = {
        {offsetof(Record, enabled), L"enabled"},
        {offsetof(Record, hung), L"hung"},
        {offsetof(Record, dpiCalls), L"dpiCalls"},
        {offsetof(Record, measured), L"measured"},
        {offsetof(Record, stretched), L"stretched"},
        {offsetof(Record, answered), L"answered"},
        {offsetof(Record, redrawDue), L"redrawDue"},
        {offsetof(Record, redrawDueAfter), L"redrawDueAfter"},
        {offsetof(Record, answeredLate), L"answeredLate"},
        {offsetof(Record, cornerIsCad), L"cornerIsCad"},
    };
    // 0 and 1 must pass, 2 is the smallest byte to refuse and 255 the largest.
    for (const auto &b : bools)
        for (const unsigned char value : {0, 1, 2, 255})
        {
            SCOPED_TRACE(Narrow(b.name) + " = " + std::to_string(value));
            Bytes bytes = Payload({Plausible()});
            // The offset counts from the start of the record, which lies directly behind the
            // header.
            bytes[sizeof(Header) + b.offset] = value;
            const Parsed parsed = Parse(bytes.data(), bytes.size());
            EXPECT_EQ(Narrow(parsed.field), Narrow(value > 1 ? b.name : nullptr));
        }
}

// The rows also fix the order of the checks: a whole header first, then the version, then the
// record size and count against the bytes received, and then the records themselves.
TEST(RecordBytes, TheHeaderSaysWhatFollowsAndEveryRecordIsChecked)
{
    const Record good = Plausible();
    Record bad = Plausible();
    bad.copy = kLastCopy + 1;
    // Gives the header in place, and needs a vector that holds at least a whole one. Rows call it
    // afresh instead of keeping the reference, since growing the vector may move its bytes.
    const auto header = [](Bytes &b) -> Header & { return *reinterpret_cast<Header *>(b.data()); };
    struct Row
    {
        const char *what;
        Bytes bytes;
        std::function<void(Bytes &)> change;
        Outcome outcome;
        std::uint32_t count;
        // Expected to be 0 unless the outcome is OtherVersion, even where the records are
        // accepted.
        std::uint32_t version;
        const wchar_t *field;
    };
    // In the row with kRecordsKept + 1 records the header's count and the size agree, so only the
    // limit on the count can refuse it. In the last row the bad record stands second, so a check
    // of the first alone would miss it, and the good one before it must not be counted either.
    const std::vector<Row> rows = {
        {"no look finished yet", Payload({}), [](Bytes &) {}, Outcome::Records, 0, 0, nullptr},
        {"as many as a monitor keeps", Payload(std::vector<Record>(kRecordsKept, good)),
         [](Bytes &) {}, Outcome::Records, kRecordsKept, 0, nullptr},
        {"nothing", {}, [](Bytes &) {}, Outcome::Malformed, 0, 0, L"header"},
        {"part of the header", Payload({}), [](Bytes &b) { b.pop_back(); }, Outcome::Malformed, 0,
         0, L"header"},
        {"another version", Payload({good}), [&](Bytes &b) { header(b).version = kVersion + 1; },
         Outcome::OtherVersion, 0, kVersion + 1, nullptr},
        {"another version, whatever follows", Payload({}),
         [&](Bytes &b) {
             header(b).version = 1;
             // Three stray bytes after a header that counts no records would be refused as "count"
             // in this version. Expecting OtherVersion shows that the version is judged before the
             // size.
             b.resize(b.size() + 3);
         },
         Outcome::OtherVersion, 0, 1, nullptr},
        {"a record of another size", Payload({good}), [&](Bytes &b) { ++header(b).recordSize; },
         Outcome::Malformed, 0, 0, L"count"},
        {"part of a record", Payload({good}), [](Bytes &b) { b.pop_back(); }, Outcome::Malformed, 0,
         0, L"count"},
        {"a byte beyond the records", Payload({good}), [](Bytes &b) { b.push_back(0); },
         Outcome::Malformed, 0, 0, L"count"},
        {"more counted than sent", Payload({good}), [&](Bytes &b) { header(b).count = 2; },
         Outcome::Malformed, 0, 0, L"count"},
        {"a count that wraps the size", Payload({good}),
         [&](Bytes &b) { header(b).count = UINT32_MAX; }, Outcome::Malformed, 0, 0, L"count"},
        {"more than a monitor keeps", Payload(std::vector<Record>(kRecordsKept + 1, good)),
         [](Bytes &) {}, Outcome::Malformed, 0, 0, L"count"},
        {"a bad record after a good one", Payload({good, bad}), [](Bytes &) {}, Outcome::Malformed,
         0, 0, L"copy"},
    };
    // Takes each row by value, because the table is const and the change edits the row's bytes.
    for (Row row : rows)
    {
        SCOPED_TRACE(row.what);
        row.change(row.bytes);
        // The size is read after the change, since several rows shorten or lengthen the vector. In
        // the row with no bytes, data() may be null and the size is 0, which must still end as a
        // refused header.
        const Parsed parsed = Parse(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(parsed.outcome, row.outcome);
        EXPECT_EQ(parsed.count, row.count);
        EXPECT_EQ(parsed.version, row.version);
        EXPECT_EQ(Narrow(parsed.field), Narrow(row.field));
    }
}

// The fuzz target starts from its seeds: of another layout, it would start from refused bytes
// alone.
TEST(RecordBytes, TheFuzzSeedsAreRecordsOfThisLayout)
{
    // Found from this source file's path as the compiler was given it, so the test needs the
    // source tree where it runs.
    const auto seeds = std::filesystem::path(__FILE__).parent_path() / "corpus" / "record-bytes";
    // With an empty folder the loop would check nothing and the test would pass, so this records
    // that at least one seed was seen.
    bool any = false;
    // A missing folder makes the iterator throw, which GoogleTest reports as a failure.
    for (const auto &file : std::filesystem::directory_iterator(seeds))
    {
        SCOPED_TRACE(file.path().string() + ": remake the seeds as docs/records.md says");
        std::ifstream in(file.path(), std::ios::binary);
        // Stream buffer iterators copy every byte, whitespace included. A file that cannot be
        // opened yields no bytes, which the check below refuses.
        const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
        // Seeds of another version end as OtherVersion and those of another record size as
        // Malformed, so either change to the layout fails here until the seeds are remade.
        EXPECT_EQ(Parse(bytes.data(), bytes.size()).outcome, Outcome::Records);
        any = true;
    }
    EXPECT_TRUE(any) << "no seeds in " << seeds;
}

} // namespace
