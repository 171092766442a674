// The frame layer's reading side: undoing the STX doubling and the frame check.

#include "FuzzTargets.h"

#include "CVarnholt_Send.h"

#include <algorithm>

void FuzzFrame(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    CVarnholt_Send send;
    // Beyond every reply length, so the limit itself is fuzzed too.
    const int expected = data[0] % 64;
    send.VarnSend_SetExpectedLength(expected);
    const CString in(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const CString frame = send.VarnSend_DeStuffReply(in);
    FUZZ_CHECK(frame.GetLength() <= in.GetLength());
    FUZZ_CHECK(frame.GetLength() <= std::max(1, expected));

    for (int mode : {0, 1})
    {
        const int check = CVarnholt_Send::VarnSend_CheckReply(frame, mode);
        FUZZ_CHECK(check >= 0 && check <= (VARN_CHECK_S1 | VARN_CHECK_S2 | VARN_CHECK_TOO_LONG));
        // A passed frame holds every byte that its length byte announces.
        if (check == 0)
            FUZZ_CHECK(frame.GetLength() >= static_cast<BYTE>(frame[4]) + 7);
    }

    // A sound frame, doubled as the sensor sends it and undone again, is itself.
    if (CVarnholt_Send::VarnSend_CheckReply(frame, 1) == 0)
    {
        const int n = static_cast<BYTE>(frame[4]) + 7;
        CString wire;
        CVarnholt_Send::VarnSend_StuffFrame(wire, frame.bytes());
        send.VarnSend_SetExpectedLength(n);
        FUZZ_CHECK(send.VarnSend_DeStuffReply(wire) == frame.Left(n));
        FUZZ_CHECK(CVarnholt_Send::VarnSend_CheckReply(frame.Left(n), 0) == 0 || n > 41);
    }

    // The in-place doubling never writes past its capacity and either fits or changes nothing.
    BYTE buf[64] = {};
    int count = std::min<int>(static_cast<int>(size - 1), 40);
    std::copy(data + 1, data + 1 + count, buf);
    const int capacity = 40 + data[0] % 24;
    BYTE before[64];
    std::copy(buf, buf + 64, before);
    const int countBefore = count;
    if (!CVarnholt_Send::VarnSend_StuffBuffer(buf, count, capacity))
        FUZZ_CHECK(count == countBefore && std::equal(buf, buf + 64, before));
    else
        FUZZ_CHECK(count <= capacity);
}
