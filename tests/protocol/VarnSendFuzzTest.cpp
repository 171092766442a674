// Random bytes through every decoder that reads received frames: no read may leave the string,
// and the frame check must never pass what the frame layer would not have built.

#include "CVarnholt_Send.h"

#include <gtest/gtest.h>
#include <random>

TEST(VarnSendFuzz, DecodersTakeAnyBytes)
{
    std::mt19937 rng(4600);
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<int> byte(0, 255);
    CVarnholt_Send send;
    for (int round = 0; round < 20000; ++round)
    {
        CString in;
        const int n = length(rng);
        for (int i = 0; i < n; ++i)
            // Many STX bytes, since the doubling rules are where a decoder slips.
            in.AppendChar(static_cast<char>(byte(rng) < 64 ? 0x02 : byte(rng)));
        send.VarnSend_SetExpectedLength(length(rng));
        const CString frame = send.VarnSend_DeStuffReply(in);
        ASSERT_LE(frame.GetLength(), std::max(1, send.VarnSend_GetExpectedLength()));
        const int check = CVarnholt_Send::VarnSend_CheckReply(frame, round % 2);
        if (check == 0)
        {
            ASSERT_GE(frame.GetLength(), static_cast<BYTE>(frame[4]) + 7);
        }
        CVarnholt_Send::VarnSend_CheckBlock(in);
        SensorInfoRecord r;
        CVarnholt_Send::VarnSend_DecodeStatusLong(in, &r.ucBusAddress, &r.ucOkByte, &r.ucCalibState, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, &r.ucWatchdog, nullptr);
        CVarnholt_Send::VarnSend_ReadBlockGetContentRotorHeader(in, &r.uRotorModelNr, nullptr, nullptr,
                                                                nullptr, &r.uRangeCode, &r.dRangeValue,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr);
        CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibUser(in, r.sUserCalib);
        CString t1, t2;
        CVarnholt_Send::VarnSend_ReadBlockGetContentRotorOperation(in, nullptr, nullptr, &t1, &t2);
        CString out = in;
        send.VarnSend_PrepareBlockFrame(out, 0x82);
        CString wire;
        send.VarnSend_FinishBlockFrame(wire, out, round % 3 == 0);
        send.VarnSend_SetExpectedLength(40);
        ASSERT_EQ(CVarnholt_Send::VarnSend_CheckReply(send.VarnSend_DeStuffReply(wire)), 0);
    }
}
