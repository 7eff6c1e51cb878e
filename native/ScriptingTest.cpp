// What scripts include, without a window: the monitor's answer to Pimbrel.LastLook, its bits and
// its numbering across the wrap.
#include "scripting/LastLookMessage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using pimbrel::kLastLookMax;
using pimbrel::LastLook;
using pimbrel::Verdict;

TEST(LastLookAnswer, KeepsNumberVerdictAndUnderWayBitApartUpToTheLastNumber)
{
    for (const std::uint32_t number : {0u, 1u, 2u, 1000u, kLastLookMax - 1, kLastLookMax})
        for (const Verdict verdict :
             {Verdict::None, Verdict::Ready, Verdict::Busy, Verdict::BusyNoAnswer})
            for (const bool underWay : {false, true})
            {
                const LastLook sent{number, verdict, underWay};
                const LastLook read = pimbrel::Decode(pimbrel::Encode(sent));
                EXPECT_EQ(read.number, number);
                EXPECT_EQ(read.verdict, verdict);
                EXPECT_EQ(read.lookUnderWay, underWay);
            }
    EXPECT_EQ(pimbrel::Encode({kLastLookMax, Verdict::BusyNoAnswer, true}), 0xffffffffu);
}

TEST(LookNumbers, CountOnFromOneAcrossTheWrap)
{
    EXPECT_EQ(pimbrel::NextLook(0), 1u);
    EXPECT_EQ(pimbrel::NextLook(41), 42u);
    EXPECT_EQ(pimbrel::NextLook(kLastLookMax), 1u);
    const struct
    {
        std::uint32_t from, to, since;
    } cases[] = {
        {0, 0, 0},                           // nothing finished yet
        {0, 5, 5},                           // from before the first look
        {7, 7, 0},                           // the same look
        {7, 9, 2},                           //
        {kLastLookMax, 1, 1},                // the wrap: 1 follows the last number
        {kLastLookMax - 1, 2, 3},            //
        {5, 4, kLastLookMax - 1},            // back by one: nearly a whole round on
        {1, kLastLookMax, kLastLookMax - 1}, //
    };
    for (const auto &c : cases)
        EXPECT_EQ(pimbrel::LooksSince(c.from, c.to), c.since) << c.from << " -> " << c.to;
}

} // namespace
