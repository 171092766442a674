// The receive chain of the protocol driver in every flow: bytes in blocks of any size up to the
// port's 256, with the driver's timers running between them, through extraction and the real
// analysers. The chain must never hold more than its limit, whatever arrives.

#include "FuzzTargets.h"

#include "support/ComPortTestSupport.h"

#include <algorithm>
#include <iterator>

namespace
{
// Every flow the driver knows, and one it does not; the seeds stream* hold the simulated
// sensor's acknowledgement of 'Z' and its records.
constexpr int kFlows[] = {ZM_START_INIT,
                          ZM_GET_ST_SERIAL_NR,
                          ZM_START_MEASURE_SOSM,
                          ZM_START_MEASURE_NO_SOSM,
                          ZM_STOP_MEASURE,
                          ZM_RESTART_SENSOR,
                          ZM_SINGLE_SHOT,
                          ZM_SET_CTRL_ON,
                          ZM_SET_CTRL_OFF,
                          ZM_SET_TO_ANGLE,
                          ZM_SET_TO_SPEED,
                          ZM_TRIGGER_ACTIV,
                          ZM_SET_ANGLE_TO_ZERO,
                          ZM_DIAGNOSTIC_STATUS_LONG,
                          ZM_ANGLE_ZERO_BEFORE_STREAM,
                          ZM_CTRL_ON_IN_STREAM,
                          ZM_CTRL_OFF_IN_STREAM,
                          ZM_USERCALIB_DEACTIVATE,
                          ZM_USERCALIB_ACTIVATE,
                          ZM_SET_NEW_USERCALIB,
                          ZM_SET_NEW_FACCALIB,
                          ZM_READ_RAW_CALIB_INIT,
                          ZM_SET_INACCURACY_USERCALIB,
                          ZM_SET_INACCURACY_FACTORYCALIB,
                          ZM_CHECK_IF_A_RIGHT_DEVICE_IS_CONNECTED,
                          ZM_CHECK_OF_THE_LONG_STATUS,
                          27,
                          ZM_NACK_IGNORED_28,
                          ZM_CNFG_ST_OPERATION_BLOCK,
                          ZM_RESTART_AFTER_BLOCK_34,
                          ZM_RESTART_SENSOR_AFTER_INIT,
                          ZM_SET_ANGLE_TO_ZERO_MSR_STOP,
                          ZM_CNFG_SET_NEW_BAUDRATE,
                          ZM_RESTART_FOR_NEW_BAUDRATE,
                          ZM_USERDATA_READ,
                          ZM_USERDATA_WRITE,
                          ZM_PARAMETER_SET_APPLY,
                          ZM_PARAMETER_SET_DIRECTIONS,
                          99,
                          29,
                          30,
                          31,
                          32};
constexpr BYTE kBlocks[] = {0x00, 0x01, 0x02, 0x80, 0x81, 0x82, 0x83};
constexpr size_t kRequests = 5 + std::size(kBlocks);
constexpr int kMaxBlock = 256; // the most the port hands over at once

// The request the driver sent last decides which reply the chain takes.
void SetUpRequest(CComPort& port, size_t which)
{
    CString frame;
    switch (which)
    {
    case 0:
        port.VarnSend_BuildReadRaw(frame);
        break;
    case 1:
        port.VarnSend_BuildGetStatusLong(frame);
        break;
    case 2:
        port.VarnSend_BuildRestart(frame);
        break;
    case 3:
        port.VarnSend_BuildCtrlOn(frame);
        break;
    case 4:
        port.VarnSend_BuildStartMeasureSOSM(frame);
        break;
    default:
        port.VarnSend_ReadConfig(frame, kBlocks[(which - 5) % std::size(kBlocks)]);
        break;
    }
}
} // namespace

void FuzzReceiveChain(const uint8_t* data, size_t size)
{
    // Header: flow, request, options, seed of the block sizes and timer steps.
    constexpr size_t kHeader = 4;
    if (size < kHeader)
        return;
    // One driver for the whole run: building one clears port tables of some megabytes, which
    // would make every input a hundred times slower. What an input leaves behind is cleared
    // below and the timers run out at its end, so each input starts from the same state.
    static CComPortBench& bench = *new CComPortBench({}, false);
    bench.wire.toSim = false;
    bench.wire.writes.clear();
    bench.host.calls.clear();
    bench.host.messages.clear();
    bench.host.log.clear();
    bench.host.userData.clear();
    CComPort& port = bench.port;
    port.m_strReceiveCOM.Empty();
    port.m_pfnAnalyseSaved = nullptr;
    port.m_bInitialising = 0;
    port.m_iRawReplyCount = 0;

    SetUpRequest(port, data[1] % kRequests);
    port.ZM_SetFlow(kFlows[data[0] % std::size(kFlows)]);
    const BYTE cmd = port.VarnSend_GetExpectedCmd();
    port.m_pfnAnalyse = port.COM_GetReplyAnalyser(cmd, cmd == VARN_CMD_READ_BLOCK ? port.VarnSend_GetBlockNr()
                                                                                  : BYTE(data[2] & 1));
    port.m_bSOSM = (data[2] & 2) ? 1 : 0;
    bench.host.adjust.bSpeedOn = (data[2] & 4) ? 1 : 0;
    bench.host.logActive = (data[2] & 8) != 0;
    port.m_iSearchIdx = (data[2] & 16) ? 0 : -1;
    // The stream: started or waiting for its acknowledgement, in or out of sequence, and a
    // request sent while streaming whose acknowledgement may come among the records.
    port.m_bStreamRunning = (data[3] & 1) ? 1 : 0;
    port.m_bStreamStart = (data[3] & 2) ? 0 : 1;
    port.m_ucStreamCounter = 0;
    port.m_iZMCOMConfgFlowNext = (data[3] & 4) ? ZM_CTRL_ON_IN_STREAM : -1;
    const int maxBlock = (data[2] & 0x80) ? kMaxBlock : 1 + (data[2] >> 5) % 4 * 7;

    uint32_t rng = data[3] * 2654435761u + 1;
    auto next = [&rng]
    {
        rng = rng * 1103515245u + 12345u;
        return rng >> 16;
    };
    // The payload again and again, so that a chain that is never consumed reaches its limit.
    const int repeats = (data[3] & 0xC0) == 0xC0 ? 12 : 1;
    const size_t total = (size - kHeader) * static_cast<size_t>(repeats);
    size_t pos = 0;
    while (pos < total)
    {
        const size_t at = pos % (size - kHeader);
        const size_t n =
            std::min({size - kHeader - at, total - pos, 1 + next() % static_cast<size_t>(maxBlock)});
        port.COM_OnDataReceived(static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(data + kHeader + at));
        pos += n;
        FUZZ_CHECK(port.m_strReceiveCOM.GetLength() <= COM_RECEIVE_CHAIN_LIMIT);
        // Now and then the driver's timers: the restart pause, the watchdog, the deferred steps.
        if (next() % 4 == 0)
            bench.RunTimers(next() % 700);
        FUZZ_CHECK(port.m_strReceiveCOM.GetLength() <= COM_RECEIVE_CHAIN_LIMIT);
    }
    bench.RunTimers(3000);
    FUZZ_CHECK(port.m_strReceiveCOM.GetLength() <= COM_RECEIVE_CHAIN_LIMIT);
}
