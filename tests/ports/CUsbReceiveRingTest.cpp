// The USB receive ring: the serial read time-outs, whole-block overflow, and reads across the
// ring's end.

#include "FakeUsbTransport.h"

#include "ports/CUsbReceiveRing.h"

#include <gtest/gtest.h>

namespace
{
COMMTIMEOUTS ReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant)
{
    COMMTIMEOUTS t;
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    return t;
}

// The steady clock keeps the measured time right when the system time is changed during a test.
long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

TEST(UsbReceiveRing, WaitLimitFollowsTheReadTimeouts)
{
    // The total is constant + multiplier * n, so 100 + 10 * 8 = 180. An interval of MAXDWORD does
    // not raise it. A finite one acts as a lower bound: 500 lifts a total of 100 to 500, while 50
    // leaves 180 alone.
    struct Row
    {
        DWORD interval, multiplier, constant;
        int n;
        DWORD limit;
    } rows[] = {
        {MAXDWORD, 0, 0, 8, 0},      // the port's start values: return at once
        {MAXDWORD, 10, 100, 8, 180}, // constant + multiplier per byte
        {MAXDWORD, 10, 100, 1, 110},
        {500, 0, 100, 8, 500}, // a finite interval raises a shorter total to itself
        {50, 10, 100, 8, 180},
    };
    for (const Row& r : rows)
    {
        CUsbReceiveRing ring(64);
        ring.SetTimeouts(ReadTimeouts(r.interval, r.multiplier, r.constant));
        EXPECT_EQ(ring.TotalTimeoutFor(r.n), r.limit)
            << r.interval << "/" << r.multiplier << "/" << r.constant;
    }
}

TEST(UsbReceiveRing, StartValuesReturnAtOnceWithWhatIsStored)
{
    CUsbReceiveRing ring(64);
    unsigned char buf[8] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ring.ReadWait(buf, 8), 0);
    // -1 stands for no byte, since 0 is a valid byte value.
    EXPECT_EQ(ring.ReadByteWait(), -1);
    const Bytes three{1, 2, 3};
    ASSERT_EQ(ring.Put(three.data(), 3), 3);
    EXPECT_EQ(ring.ReadWait(buf, 8), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), three);
    EXPECT_LT(MsSince(start), 100);
}

TEST(UsbReceiveRing, ReadOfEightWaitsAtMost180Ms)
{
    CUsbReceiveRing ring(64);
    // For eight bytes this gives a limit of 100 + 10 * 8 = 180 ms.
    ring.SetTimeouts(ReadTimeouts(MAXDWORD, 10, 100));
    const Bytes five{1, 2, 3, 4, 5};
    ring.Put(five.data(), 5);
    unsigned char buf[8] = {};
    const auto start = std::chrono::steady_clock::now();
    // Fewer than asked for come back when the limit is reached.
    EXPECT_EQ(ring.ReadWait(buf, 8), 5);
    const auto waited = MsSince(start);
    // The lower bound leaves 5 ms for timer rounding; the upper one is wide so that a busy machine
    // does not fail the test.
    EXPECT_GE(waited, 175);
    EXPECT_LT(waited, 2000);
}

TEST(UsbReceiveRing, ReadReturnsAsSoonAsEightBytesAreStored)
{
    CUsbReceiveRing ring(64);
    ring.SetTimeouts(ReadTimeouts(MAXDWORD, 10, 100));
    unsigned char buf[8] = {};
    const auto start = std::chrono::steady_clock::now();
    std::thread writer(
        [&]
        {
            const Bytes first = Range(0, 5), second = Range(5, 8);
            ring.Put(first.data(), 5);
            // The pause splits the eight bytes, so a reader that wakes after the first five has to
            // go on waiting for the rest.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ring.Put(second.data(), 3);
        });
    const int got = ring.ReadWait(buf, 8);
    const auto waited = MsSince(start);
    writer.join();
    EXPECT_EQ(got, 8);
    EXPECT_EQ(Bytes(buf, buf + 8), Range(0, 8));
    // Below the 180 ms limit, so the read ended because of the byte count and not the time-out.
    EXPECT_LT(waited, 170);
}

TEST(UsbReceiveRing, BlockThatDoesNotFitIsDroppedWhole)
{
    CUsbReceiveRing ring(30);
    const Bytes first = Range(0, 20), second = Range(100, 120);
    ASSERT_EQ(ring.Put(first.data(), 20), 20);
    EXPECT_FALSE(ring.Overflowed());
    // Only 10 of the 30 bytes are free. Storing part of the block would leave a torn one in the
    // stream, so nothing is taken and the bytes already stored stay intact.
    EXPECT_EQ(ring.Put(second.data(), 20), 0);
    EXPECT_TRUE(ring.Overflowed());
    EXPECT_EQ(ring.Stored(), 20);
    unsigned char buf[30] = {};
    ASSERT_EQ(ring.Get(buf, 30), 20);
    EXPECT_EQ(Bytes(buf, buf + 20), first);
    ring.Reset();
    EXPECT_FALSE(ring.Overflowed());
}

TEST(UsbReceiveRing, ReadsAcrossTheEndComeInOrder)
{
    CUsbReceiveRing ring(16);
    unsigned char buf[16] = {};
    const Bytes first = Range(0, 10), second = Range(10, 22);
    ring.Put(first.data(), 10);
    // Leaves bytes 7 to 9 stored and the write position at 10, so the next block has to wrap.
    ASSERT_EQ(ring.Get(buf, 7), 7);
    ASSERT_EQ(ring.Put(second.data(), 12), 12); // wraps: 6 at the end, 6 at the start
    EXPECT_EQ(ring.Stored(), 15);
    EXPECT_EQ(ring.GetByte(), 7);
    // Asking for more than is stored returns the 14 bytes left, 8 to 21.
    ASSERT_EQ(ring.Get(buf, 16), 14);
    EXPECT_EQ(Bytes(buf, buf + 14), Range(8, 22));
    EXPECT_EQ(ring.GetByte(), -1);
}

TEST(UsbReceiveRing, WakeLetsABlockedReaderGo)
{
    CUsbReceiveRing ring(64);
    // With a limit of 60 s, a return within 5 s can only come from the wake.
    ring.SetTimeouts(ReadTimeouts(MAXDWORD, 0, 60000));
    std::thread closer(
        [&]
        {
            // Gives the reader time to block before it is woken.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ring.Wake();
        });
    unsigned char buf[4];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ring.ReadWait(buf, 4), 0);
    closer.join();
    EXPECT_LT(MsSince(start), 5000);
}
