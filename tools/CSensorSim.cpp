/*
 * Plays the sensor's end of a serial line: requests come in as bytes, and answers leave at the
 * pace the baud rate allows. Receive feeds ParseByte until a frame is whole, HandleFrame chooses
 * the answer from the memory blocks or from values computed for the moment, and ReplyAt applies
 * the faults set for a test before QueueWrite gives the bytes their place on the line. Stream
 * records and the end of a restart are made by Poll, up to the clock's present time, so the caller
 * has to keep calling; MsUntilDue tells how long it may wait.
 */
#include "CSensorSim.h"

#include "CVarnholt_Send.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// A frame cut off for this long is forgotten, so the next request is not read as its tail.
constexpr uint64_t kRxGapMs = 50;
// The sensor's transmit buffer: stream records that would wait longer than these bytes take on
// the wire are dropped, and the counter jumps as it does on a real sensor at too high a rate.
constexpr double kTxBufferBytes = 256.0;
// One stream rate code step is 200 µs (code 1 = 5000 records per second).
constexpr uint64_t kRateCodeUs = 200;
// A caller that slept for long gets at most this many records per poll; the rest count as lost.
constexpr int kMaxRecordsPerPoll = 20000;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr BYTE kWatchdog = 0x10;
} // namespace

// Torque, speed and angle are functions of the time since m_startUs, so a test that sets the clock
// gets the same values on every run.
CSensorSim::CSensorSim(IClock& clock, const SensorSimIdentity& identity)
    : m_clock(clock), m_startUs(clock.MonotonicMs() * 1000), m_ucAddress(identity.busAddress),
      m_ucStatorRev(identity.statorRev), m_identity(identity), m_uBaudRate(identity.baudRate),
      m_ucCalibState(identity.calibState), m_ucAngleSpeedMode(identity.angleSpeedMode)
{
    BuildBlocks(identity);
}

// --- Identity and blocks ------------------------------------------------------------------------

DWORD CSensorSim::BaudRateOfCode(BYTE code, BYTE statorRev)
{
    switch (code)
    {
    case 4:
        return 9600;
    case 7:
        return 38400;
    case 9:
        return 115200;
    case 16:
        return 230400;
    case 18:
        return 921600;
    case 0:
    case 255:
        // Codes 0 and 255 stand for the default rate, which depends on the stator revision:
        // revision 5 gives 230400, revision 6 gives 115200.
        return statorRev > 5 ? 115200 : 230400;
    default:
        // 0 marks an unknown code; ApplyBlocks then keeps the rate in use.
        return 0;
    }
}

BYTE CSensorSim::CodeOfBaudRate(DWORD baud)
{
    switch (baud)
    {
    case 9600:
        return 4;
    case 38400:
        return 7;
    case 230400:
        return 16;
    case 921600:
        return 18;
    default:
        // Any rate without a code of its own is stored as code 9, which reads back as 115200.
        return 9;
    }
}

// Packs a value as m * 10^(p - 2), with p in the top four bits and the three decimal digits of m
// in four bits each. The first p for which m fits three digits is taken, which keeps the most
// precision. 12.5 gives 1250 at p = 0, too large, and 125 at p = 1, so the result is 0x1125.
// Negative values become 0.
DWORD CSensorSim::EncodeCodedDecimal(double value)
{
    value = std::max(value, 0.0);
    for (int p = 0; p < 16; ++p)
    {
        const long m = std::lround(value / std::pow(10.0, p - 2));
        if (m <= 999)
            return (DWORD(p) << 12) | (DWORD(m / 100) << 8) | (DWORD(m / 10 % 10) << 4) | DWORD(m % 10);
    }
    // Too large even for p = 15: the largest value the format can hold.
    return 0xF999;
}

void CSensorSim::BuildBlocks(const SensorSimIdentity& id)
{
    auto make = [&](BYTE nr) -> Block32&
    {
        Block32& b = m_blocks[nr];
        b.fill(0);
        // Byte 0 names the block, and HandleWriteBlock demands the same id from a writer.
        b[0] = CVarnholt_Send::VarnSend_BlockIdOf(nr);
        return b;
    };
    // The block still exists, so a read request gets 32 bytes of 0xFF instead of a NACK.
    auto erase = [&](BYTE nr) { m_blocks[nr].fill(0xFF); };
    auto date = [](Block32& b, int64_t t)
    { CVarnholt_Send::VarnSend_SplitU32(static_cast<uint64_t>(t), &b[1], &b[2], &b[3], &b[4]); };
    auto u16 = [](Block32& b, int k, DWORD v)
    { CVarnholt_Send::VarnSend_EncodeU16(v & 0xFFFF, b[k], b[k + 1]); };
    auto u24 = [](Block32& b, int k, DWORD v)
    {
        // Most significant byte first: 0x012345 is stored as 01 23 45.
        b[k] = static_cast<BYTE>(v >> 16);
        b[k + 1] = static_cast<BYTE>(v >> 8);
        b[k + 2] = static_cast<BYTE>(v);
    };
    auto u32 = [](Block32& b, int k, DWORD v)
    { CVarnholt_Send::VarnSend_SplitU32(v, &b[k], &b[k + 1], &b[k + 2], &b[k + 3]); };
    // Must be the last step for a block, since any byte written afterwards would no longer match
    // the sums.
    auto seal = [](Block32& b) { CVarnholt_Send::VarnSend_CalcBlockChecksum(b.data()); };

    Block32& header = make(0x00);
    u24(header, 1, id.statorModelNr);
    u32(header, 4, id.statorSerialNr);
    seal(header);

    Block32& hardware = make(0x01);
    date(hardware, id.madeAt);
    hardware[10] = 1;
    // The code is found by running each candidate through the program's own decoder, so both sides
    // agree on the table. If none matches, 7 stays.
    BYTE pulsesCode = 7;
    for (BYTE code : {1, 2, 3, 4, 5, 6, 7, 8, 20})
    {
        CString text;
        DWORD pulses = 0;
        CVarnholt_Send::VarnSend_DecodePulsesPerRev(text, code, nullptr, &pulses);
        if (pulses == id.pulsesPerRev)
            pulsesCode = code;
    }
    hardware[11] = pulsesCode;
    seal(hardware);

    Block32& operation = make(0x02);
    date(operation, id.madeAt);
    operation[7] = 1;
    // ApplyBlocks reads bytes 10 and 12 back after a restart, so baud rate and angle or speed mode
    // must stay at these places.
    operation[10] = CodeOfBaudRate(id.baudRate);
    operation[11] = 1;
    operation[12] = id.angleSpeedMode;
    u16(operation, 13, 3000);
    u16(operation, 15, 3000);
    seal(operation);

    erase(0x03);
    erase(0x04);

    Block32& rotor = make(0x80);
    u24(rotor, 1, id.rotorModelNr);
    u32(rotor, 4, id.rotorSerialNr);
    u16(rotor, 10, id.rangeCode);
    rotor[12] = id.accuracyCode;
    u16(rotor, 14, id.rangeCode);
    seal(rotor);

    // Both calibrations share one layout and differ only in date and offsets, so the program reads
    // them alike.
    auto calib = [&](BYTE nr, int64_t when, int offset1, int offset2)
    {
        Block32& c = make(nr);
        date(c, when);
        u16(c, 5, 32768);
        CVarnholt_Send::VarnSend_EncodeS16(offset1, c[7], c[8]);
        u16(c, 9, 32768);
        CVarnholt_Send::VarnSend_EncodeS16(offset2, c[11], c[12]);
        u16(c, 13, 32768);
        u16(c, 15, 32768);
        u16(c, 17, id.span);
        u16(c, 19, id.span);
        u16(c, 21, id.uncertaintyRaw);
        seal(c);
    };
    // State 3 has both calibrations, state 2 only the first, and lower states none. ApplyBlocks
    // derives the state from the blocks by the same rule, so an unchanged sensor keeps its state
    // over a restart.
    if (id.calibState >= 2)
        calib(0x81, id.madeAt, 0, 0);
    else
        erase(0x81);
    if (id.calibState == 3)
        calib(0x82, id.madeAt + 86400, 12, -7);
    else
        erase(0x82);

    Block32& op = make(0x83);
    date(op, id.madeAt);
    // Looks for the code that the program's own filter turns into the wanted character. Texts
    // shorter than six characters are filled with spaces, and a character outside the set becomes
    // code 63.
    auto codeOf = [](const CString& text, int i) -> BYTE
    {
        const char ch = i < text.GetLength() ? text[i] : ' ';
        for (BYTE c = 0; c < 64; ++c)
            if (CVarnholt_Send::VarnSend_FilterTextChar(c) == ch)
                return c;
        return 63;
    };
    // Twelve six-bit characters in nine bytes: the first text in the low bits of bytes 17..22,
    // the second in those of 23..25 and in the high bit pairs of three bytes each.
    for (int i = 0; i < 6; ++i)
        op[17 + i] = codeOf(id.rotorText1, i);
    for (int i = 0; i < 3; ++i)
    {
        op[23 + i] = codeOf(id.rotorText2, i);
        const BYTE c = codeOf(id.rotorText2, 3 + i);
        // Spreads one six-bit code over the free top bits of three bytes, lowest pair first: code
        // 39 (binary 100111) puts 11, 01 and 10 into bytes 17, 18 and 19 for i = 0. For i = 2 the
        // target is bytes 23 to 25, which must already hold their own characters, because an
        // assignment after this would wipe the pairs.
        for (int k = 0; k < 3; ++k)
            op[17 + 3 * i + k] |= static_cast<BYTE>(((c >> (2 * k)) & 3) << 6);
    }
    seal(op);

    // Eight blocks of 32 bytes, 0x40 to 0x47, make up the 256 bytes of user data. They carry no id
    // and no sums, so they are not sealed.
    for (int i = 0; i < 8; ++i)
    {
        Block32& user = m_blocks[static_cast<BYTE>(0x40 + i)];
        std::copy_n(id.userData.begin() + 32 * i, 32, user.begin());
    }
}

CString CSensorSim::Block(BYTE blockNr) const
{
    const auto it = m_blocks.find(blockNr);
    // An unknown block gives an empty string. A known one is copied with its length stated, so
    // zero bytes inside it do not end the text.
    if (it == m_blocks.end())
        return CString();
    return CString(it->second.data(), 32);
}

void CSensorSim::ApplyBlocks()
{
    // CheckBlock expects the block at offset 6, as it lies in a frame after the STX, command, two
    // addresses, length and block number; six zero bytes take their place here.
    auto check = [&](BYTE nr) { return CVarnholt_Send::VarnSend_CheckBlock(CString('\0', 6) + Block(nr)); };
    // A user calibration with spoilt sums is switched off: the factory calibration takes over.
    if (check(0x82) == 0)
        m_ucCalibState = 3;
    else if (check(0x81) == 0)
        m_ucCalibState = 2;
    else
        m_ucCalibState = 1;
    // With spoilt sums the old mode and baud rate stay in force.
    if (check(0x02) == 0)
    {
        const Block32& op = m_blocks[0x02];
        m_ucAngleSpeedMode = op[12];
        const DWORD baud = BaudRateOfCode(op[10], m_ucStatorRev);
        if (baud != 0)
            m_uBaudRate = baud;
    }
}

// --- Faults -------------------------------------------------------------------------------------

void CSensorSim::SetSilent(bool on)
{
    // Switching silence off only clears the flag: a stream ended by it does not start again. A
    // restart that was under way completes at the next Poll, which does nothing while the sensor
    // is silent.
    m_bSilent = on;
    if (on)
    {
        StopStream();
        // An answer whose bytes are already crossing the line ends whole: silence sends nothing
        // new ('cut N' cuts an answer).
        const bool onTheLine = !m_out.empty() && m_out.front().taken > 0;
        while (m_out.size() > (onTheLine ? 1u : 0u))
            m_out.pop_back();
        ResetParser();
    }
}

void CSensorSim::SetDisconnected(bool on)
{
    // Plugging in starts from the same clean state as pulling out, so this runs for both values.
    // Half-sent answers, a pending restart and the control signal are gone; the blocks stay.
    m_bDisconnected = on;
    StopStream();
    m_out.clear();
    ResetParser();
    m_bRestarting = false;
    m_bControlOn = false;
}

// --- Receiving ----------------------------------------------------------------------------------

void CSensorSim::ResetParser()
{
    m_eRx = RxState::Idle;
    m_rxFrame.clear();
    m_bRxPendingStx = false;
    m_iStxRun = 0;
}

void CSensorSim::Receive(const BYTE* data, int count)
{
    // Comes first so that everything due before these bytes is made under the old state: the
    // records up to now are queued and a finished restart is completed before a request can end
    // the stream or be ignored.
    Poll();
    if (m_bSilent || m_bDisconnected)
        return;
    const uint64_t nowMs = m_clock.MonotonicMs();
    // Measured between calls of Receive, not between bytes. A gap of exactly 50 ms still continues
    // the frame.
    if (m_eRx != RxState::Idle && nowMs - m_uLastRxMs > kRxGapMs)
        ResetParser();
    m_uLastRxMs = nowMs;
    for (int i = 0; i < count; ++i)
        ParseByte(data[i]);
}

// Takes the frame apart byte by byte and undoes the doubling of STX, so m_rxFrame holds plain
// bytes with a single STX at index 0. Bytes before the first STX are dropped.
void CSensorSim::ParseByte(BYTE b)
{
    switch (m_eRx)
    {
    case RxState::Idle:
        if (b == VARN_STX)
        {
            m_eRx = RxState::AfterStx;
            m_iStxRun = 1;
        }
        return;
    case RxState::AfterStx:
        if (b == VARN_STX)
        {
            // No command byte is 0x02: a run of STX bytes is the program ending the stream.
            if (++m_iStxRun >= 2 && m_bStreaming)
                StopStream();
            return;
        }
        m_rxFrame.assign({VARN_STX, b});
        m_bRxPendingStx = false;
        m_eRx = RxState::Body;
        return;
    case RxState::Body:
        // The byte before was an STX, and only this one tells what it meant: 02 02 is one data
        // byte 02, while 02 followed by anything else starts a new frame with that byte as its
        // command.
        if (m_bRxPendingStx)
        {
            m_bRxPendingStx = false;
            if (b != VARN_STX)
            {
                // Inside a frame every STX is doubled, so a single one began the next frame.
                m_rxFrame.assign({VARN_STX, b});
                return;
            }
            m_rxFrame.push_back(VARN_STX);
        }
        else if (b == VARN_STX)
        {
            m_bRxPendingStx = true;
            return;
        }
        else
            m_rxFrame.push_back(b);
        // Seven bytes surround the data: STX, command, two addresses, length and two sums. A frame
        // with one data byte is complete at 8. The length counts plain bytes, which is why the
        // doubled STX must be undone first.
        if (m_rxFrame.size() >= 5 && m_rxFrame.size() == static_cast<size_t>(m_rxFrame[4]) + 7)
        {
            // Moved out before the reset, which empties m_rxFrame. The parser is idle again before
            // the answer is made.
            const std::vector<BYTE> frame = std::move(m_rxFrame);
            ResetParser();
            HandleFrame(frame);
        }
        return;
    }
}

void CSensorSim::HandleFrame(const std::vector<BYTE>& f)
{
    // In f, index 1 is the command, 2 the receiver, 3 the sender, 4 the data length, and the data
    // begins at 5. A frame for another address gets no answer at all, as other devices may share
    // the line.
    if (m_bRestarting || f[2] != m_ucAddress)
        return;
    // Any request ends a running stream; the answer then follows as usual.
    if (m_bStreaming)
        StopStream();
    const BYTE cmd = f[1];
    const int n = f[4];
    const BYTE* data = f.data() + 5;
    // Stands before the sum check, so that a damaged ACK is not answered with a NACK.
    if (cmd == VARN_ACK || cmd == VARN_NACK)
        return; // the program's acknowledgements need no answer
    if (CVarnholt_Send::VarnSend_CheckReply(CString(f.data(), static_cast<int>(f.size()))) != 0)
        return ReplyNack(SIM_NACK_CHECKSUM);
    // Sits ahead of the switch, so a refused request leaves blocks, zero point and control signal
    // untouched.
    if (m_ucForcedNack != 0)
        return ReplyNack(m_ucForcedNack);

    // A split may name the request rather than its reply: an ACK answers many.
    m_ucAnswering = cmd;
    // Clears m_ucAnswering on every way out of the switch, so an announcement sent later by
    // FinishRestart is not taken for the answer to this request.
    struct CAnswered
    {
        BYTE& cmd;
        ~CAnswered() { cmd = 0; }
    } answered{m_ucAnswering};
    // One time for the whole request, so torque, raw channels and angle in an answer belong to the
    // same moment.
    const double t = Seconds(m_clock.MonotonicMs() * 1000);
    switch (cmd)
    {
    case VARN_CMD_RAW:
    {
        if (n != 0)
            return ReplyNack(SIM_NACK_BAD_DATA);
        if (m_bAngleOverflow)
            return ReplyNack(ERROR_ANGLE_OVERFLOW);
        const int torque = TorqueCounts(t);
        auto channel = [&](double zero, double gain)
        { return static_cast<DWORD>(std::clamp(std::lround(32768.0 + zero + gain * torque), 0L, 65535L)); };
        BYTE reply[9];
        DWORD raw1 = channel(150, 0.9);
        DWORD raw2 = channel(-90, 0.88);
        if (m_bAdjustRaw)
        {
            // The control signal takes precedence over the load. Only the raw channels are
            // replaced; the torque in the same answer stays the computed one.
            const DWORD* state = m_bControlOn ? m_adjustRaw.on
                                 : m_bLoaded  ? m_adjustRaw.loaded
                                              : m_adjustRaw.off;
            raw1 = state[0];
            raw2 = state[1];
        }
        CVarnholt_Send::VarnSend_EncodeU16(raw1, reply[0], reply[1]);
        CVarnholt_Send::VarnSend_EncodeU16(raw2, reply[2], reply[3]);
        CVarnholt_Send::VarnSend_EncodeS16(torque, reply[4], reply[5]);
        const auto second = static_cast<uint16_t>(AngleOrSpeedValue(t));
        reply[6] = static_cast<BYTE>(second >> 8);
        reply[7] = static_cast<BYTE>(second & 0xFF);
        reply[8] = m_bControlOn ? 1 : 0;
        // Travels with the queued bytes, so the sink hears of these values when they leave and not
        // when they are computed.
        const SentRecord record{0, torque, second};
        return Reply(VARN_CMD_RAW, reply, 9, &record);
    }
    case VARN_CMD_STATUS_LONG:
    {
        if (n != 0)
            return ReplyNack(SIM_NACK_BAD_DATA);
        BYTE reply[14] = {};
        // Calibration state in bits 0 and 1, missing digital input in bit 5, device kind in bit 6:
        // state 3 without digital input and with kind 0 gives 0x23.
        reply[0] = 1;
        reply[1] = static_cast<BYTE>((m_ucCalibState & 3) | ((m_identity.noDigitalInput & 1) << 5) |
                                     ((m_identity.deviceKind & 1) << 6));
        reply[2] = m_identity.statorType;
        reply[3] = m_identity.statorRev;
        reply[4] = static_cast<BYTE>(m_identity.rotorType | 0x80);
        reply[5] = static_cast<BYTE>(m_identity.rotorRev | 0x80);
        reply[13] = kWatchdog;
        return Reply(VARN_CMD_STATUS_LONG, reply, 14);
    }
    case VARN_CMD_READ_BLOCK:
    {
        if (n != 1)
            return ReplyNack(SIM_NACK_BAD_DATA);
        const auto it = m_blocks.find(data[0]);
        if (it == m_blocks.end())
            return ReplyNack(SIM_NACK_BAD_BLOCK);
        BYTE reply[33];
        reply[0] = data[0];
        std::copy(it->second.begin(), it->second.end(), reply + 1);
        return Reply(VARN_CMD_READ_BLOCK, reply, 33);
    }
    case VARN_CMD_CONTROL:
        if (n != 1)
            return ReplyNack(SIM_NACK_BAD_DATA);
        m_bControlOn = data[0] != 0;
        return ReplyAck();
    case VARN_CMD_WRITE_BLOCK:
        return HandleWriteBlock(f);
    case VARN_CMD_RESTART:
        if (n > 0 && data[0] == 'L')
            return ReplyAck(); // unlocks the user-data area for writing; no restart
        if (n != 0)
            return ReplyNack(SIM_NACK_BAD_DATA);
        if (m_eRestartAnswer == RestartAnswer::AckThenAnnounce)
            ReplyAck();
        // From here until m_uRestartDoneUs HandleFrame ignores every request, and Poll calls
        // FinishRestart once the time is reached. With the other answer settings nothing is sent
        // at this point.
        m_bRestarting = true;
        m_uRestartDoneUs = m_clock.MonotonicMs() * 1000 + uint64_t(m_uRestartDelayMs) * 1000;
        m_bControlOn = false;
        return;
    case VARN_CMD_ANGLE_ZERO:
        if (n != 0)
            return ReplyNack(SIM_NACK_BAD_DATA);
        // Later angles are counted from here, which is also what ends an overflow.
        m_dAngleZero = AngleCounts(t);
        m_bAngleOverflow = false;
        return ReplyAck();
    case VARN_CMD_STREAM:
    {
        if (n != 5 || data[0] != 3 || data[4] != 0x43 || data[1] == 0)
            return ReplyNack(SIM_NACK_BAD_DATA);
        if (m_bAngleOverflow)
            return ReplyNack(ERROR_ANGLE_OVERFLOW);
        // Loses a single acknowledgement; the stream starts all the same, so the program sees
        // records without the ACK.
        if (m_bDropStreamAck)
            m_bDropStreamAck = false;
        else
            ReplyAck();
        m_bStreaming = true;
        m_ucCounter = 0;
        // Code 5 gives 1000 µs between records.
        m_uRecordPeriodUs = data[1] * kRateCodeUs;
        if (m_bWireLimit)
            m_uRecordPeriodUs = static_cast<uint64_t>(std::ceil(5 * ByteUs()));
        m_uNextRecordUs = m_clock.MonotonicMs() * 1000 + m_uRecordPeriodUs;
        return;
    }
    default:
        return ReplyNack(SIM_NACK_UNKNOWN_COMMAND);
    }
}

void CSensorSim::HandleWriteBlock(const std::vector<BYTE>& f)
{
    // One byte of block number and 32 bytes of content. The copies below take f[6] to f[37] and
    // rely on this length.
    if (f[4] != 33)
        return ReplyNack(SIM_NACK_BAD_DATA);
    const BYTE nr = f[5];
    if (nr >= 0x40 && nr <= 0x47)
    {
        // The user-data area: raw bytes without id or sums.
        std::copy(f.begin() + 6, f.begin() + 38, m_blocks[nr].begin());
        return ReplyAck();
    }
    if (m_blocks.find(nr) == m_blocks.end())
        return ReplyNack(SIM_NACK_BAD_BLOCK);
    if (nr == 0x00 || nr == 0x01 || nr == 0x80 || nr == 0x81)
        return ReplyNack(SIM_NACK_READ_ONLY); // identity and factory calibration stay as made
    if (f[6] != CVarnholt_Send::VarnSend_BlockIdOf(nr))
        return ReplyNack(SIM_NACK_BAD_BLOCK);
    // Spoilt sums are how the program switches the user calibration off; on any other block
    // they are a fault of the writer.
    const int check = CVarnholt_Send::VarnSend_CheckBlock(CString(f.data(), 40));
    if (check != 0 && nr != 0x82)
        return ReplyNack(SIM_NACK_BLOCK_SUMS);
    std::copy(f.begin() + 6, f.begin() + 38, m_blocks[nr].begin());
    // The new content can be read back at once, but calibration state, mode and baud rate change
    // only when FinishRestart calls ApplyBlocks.
    m_bBlocksChanged = true;
    ReplyAck();
}

// --- Timed work ---------------------------------------------------------------------------------

void CSensorSim::FinishRestart()
{
    m_bRestarting = false;
    // Done before the announcement is queued, so that it already crosses the line at the new baud
    // rate.
    if (m_bBlocksChanged)
        ApplyBlocks();
    m_bBlocksChanged = false;
    // Uses the time the restart was due, not the time of this call, so a late Poll gives the same
    // zero point.
    m_dAngleZero = AngleCounts(Seconds(m_uRestartDoneUs));
    ResetParser();
    const BYTE announce = 0;
    if (m_eRestartAnswer == RestartAnswer::AckAndAnnounceTogether)
    {
        // Joined into one write so that both frames arrive in one piece. A dropped reply takes the
        // pair and counts once; cutting and splitting do not apply here.
        const CString both = MakeFrame(VARN_ACK, nullptr, 0) + MakeFrame(VARN_CMD_RESTARTED, &announce, 1);
        if (m_iDropReplies > 0)
            --m_iDropReplies;
        else
            QueueWrite(both, m_uRestartDoneUs, false);
        return;
    }
    ReplyAt(VARN_CMD_RESTARTED, &announce, 1, m_uRestartDoneUs);
}

void CSensorSim::StopStream()
{
    m_bStreaming = false;
}

void CSensorSim::Poll()
{
    if (m_bSilent || m_bDisconnected)
        return;
    const uint64_t now = m_clock.MonotonicMs() * 1000;
    if (m_bRestarting && now >= m_uRestartDoneUs)
        FinishRestart();
    if (!m_bStreaming || m_uRecordPeriodUs == 0)
        return;
    // Makes one record for each due time and computes it for that time, so the values do not
    // depend on how often Poll is called.
    for (int produced = 0; m_uNextRecordUs <= now; ++produced)
    {
        if (produced >= kMaxRecordsPerPoll)
        {
            // The record due now counts too, hence the + 1: with the next one at 1000, now at 2000
            // and a period of 200, six are skipped and the next is due at 2200. The counter moves
            // on modulo 256, as if they had been sent.
            const uint64_t skipped = (now - m_uNextRecordUs) / m_uRecordPeriodUs + 1;
            m_ucCounter = static_cast<BYTE>(m_ucCounter + skipped);
            m_uDroppedRecords += skipped;
            m_uNextRecordUs += skipped * m_uRecordPeriodUs;
            break;
        }
        const double t = Seconds(m_uNextRecordUs);
        BYTE record[5];
        // Counts up even if QueueWrite drops the record below, which is how the receiver notices
        // the loss.
        record[0] = m_ucCounter++;
        const int torque = TorqueCounts(t);
        CVarnholt_Send::VarnSend_EncodeS16(torque, record[1], record[2]);
        const auto second = static_cast<uint16_t>(AngleOrSpeedValue(t));
        record[3] = static_cast<BYTE>(second >> 8);
        record[4] = static_cast<BYTE>(second & 0xFF);
        const SentRecord sent{record[0], torque, second};
        QueueWrite(CString(record, 5), m_uNextRecordUs, true, &sent);
        m_uNextRecordUs += m_uRecordPeriodUs;
    }
}

// --- Sending ------------------------------------------------------------------------------------

CString CSensorSim::MakeFrame(BYTE cmd, const BYTE* data, int n) const
{
    std::vector<BYTE> frame(static_cast<size_t>(n) + 7);
    frame[0] = VARN_STX;
    frame[1] = cmd;
    frame[2] = VARN_PROGRAM_ADDRESS;
    frame[3] = m_ucAddress;
    frame[4] = static_cast<BYTE>(n);
    std::copy(data, data + n, frame.begin() + 5);
    CVarnholt_Send::VarnSend_CalcChecksum(frame.data() + 1, frame.data() + 5 + n, n + 3);
    // Changed after the sums are computed and before the doubling, so the frame keeps its shape
    // and only its last sum byte is wrong.
    if (m_bCorruptChecksum)
        frame[6 + n] ^= 0x5A;
    CString out;
    CVarnholt_Send::VarnSend_StuffFrame(out, frame.data());
    return out;
}

void CSensorSim::Reply(BYTE cmd, const BYTE* data, int n, const SentRecord* record)
{
    ReplyAt(cmd, data, n, m_clock.MonotonicMs() * 1000, record);
}

void CSensorSim::ReplyAt(BYTE cmd, const BYTE* data, int n, uint64_t atUs, const SentRecord* record)
{
    // Only the answer is lost; what the request did stays done. Dropping comes before cutting and
    // splitting, so a dropped reply does not use up a cut.
    if (m_iDropReplies > 0)
    {
        --m_iDropReplies;
        return;
    }
    const CString frame = MakeFrame(cmd, data, n);
    if (m_iCutNextReply > 0)
    {
        // A cut longer than the frame sends all of it, and the sensor still falls silent. The
        // order matters: the bytes are queued before the silence, and the setting is cleared so
        // that it works once.
        const int kept = std::min(m_iCutNextReply, frame.GetLength());
        m_iCutNextReply = 0;
        QueueWrite(frame.Left(kept), atUs, false);
        // Silent from here on; the bytes already on the line still arrive.
        m_bSilent = true;
        StopStream();
        ResetParser();
        return;
    }
    // The offset must lie inside the frame, since each part needs at least one byte. A command of
    // 0 splits every reply, and unlike the cut this setting stays on.
    if (m_iSplitOffset > 0 && m_iSplitOffset < frame.GetLength() &&
        (m_ucSplitCmd == 0 || m_ucSplitCmd == cmd || m_ucSplitCmd == m_ucAnswering))
    {
        QueueWrite(frame.Left(m_iSplitOffset), atUs, false, record);
        // The first write has just moved m_uWireFreeUs to its own end, so the pause is counted
        // from there. The record goes with the first part only and is therefore told once.
        QueueWrite(frame.Mid(m_iSplitOffset), m_uWireFreeUs + uint64_t(m_uSplitDelayMs) * 1000, false);
        return;
    }
    QueueWrite(frame, atUs, false, record);
}

void CSensorSim::ReplyAck()
{
    Reply(VARN_ACK, nullptr, 0);
}

void CSensorSim::ReplyNack(BYTE code)
{
    Reply(VARN_NACK, &code, 1);
}

double CSensorSim::ByteUs() const
{
    // Ten bits per byte on the line, start and stop bit included: 86.8 µs at 115200 baud. The
    // lower limit of 300 keeps a rate of 0 from dividing by zero.
    return 10.0e6 / static_cast<double>(std::max<DWORD>(m_uBaudRate, 300));
}

uint64_t CSensorSim::NextByteDoneUs() const
{
    // Needs a non-empty m_out. The cap at doneUs covers the last byte, whose rounded time could
    // otherwise fall behind the end of the write.
    const Write& w = m_out.front();
    return std::min(w.doneUs, w.startUs + static_cast<uint64_t>(std::ceil((w.taken + 1) * ByteUs())));
}

void CSensorSim::QueueWrite(const CString& bytes, uint64_t atUs, bool droppable, const SentRecord* record)
{
    const double byteUs = ByteUs();
    // A write begins when it is due or when the line is free, whichever is later, so writes never
    // overlap and leave in the order they were queued.
    const double start = std::max(static_cast<double>(atUs), static_cast<double>(m_uWireFreeUs));
    // The wait is compared with the time 256 bytes take, about 22.2 ms at 115200 baud. Answers are
    // not droppable and wait as long as they must.
    if (droppable && start - static_cast<double>(atUs) > kTxBufferBytes * byteUs)
    {
        ++m_uDroppedRecords;
        return;
    }
    if (droppable)
        ++m_uStreamedRecords;
    const double done = start + bytes.GetLength() * byteUs;
    m_uWireFreeUs = static_cast<uint64_t>(std::ceil(done));
    m_out.push_back({bytes, static_cast<uint64_t>(start), m_uWireFreeUs, 0,
                     record ? std::optional<SentRecord>(*record) : std::nullopt});
}

void CSensorSim::TellSent(Write& w)
{
    if (w.record && m_recordSink)
        m_recordSink(w.record->counter, w.record->torque, w.record->second);
    // Cleared after the first call, so a write taken in several pieces is reported once.
    w.record.reset();
}

std::vector<CString> CSensorSim::TakeOutput()
{
    Poll();
    std::vector<CString> done;
    const uint64_t now = m_clock.MonotonicMs() * 1000;
    // Each finished write becomes a string of its own, so the caller still sees where one ended.
    // If part of it went out earlier, only the rest follows.
    while (!m_out.empty() && m_out.front().doneUs <= now)
    {
        Write& w = m_out.front();
        TellSent(w);
        done.push_back(w.taken == 0 ? std::move(w.bytes) : w.bytes.Mid(w.taken));
        m_out.pop_front();
    }
    if (m_bPaced && !m_out.empty() && m_out.front().startUs < now)
    {
        // The head write is on the line: what has crossed so far goes out now.
        Write& w = m_out.front();
        // Whole bytes only: 300 µs after the start at 115200 baud three have crossed. Looking at
        // the first write is enough, since the next cannot start before it ends.
        const int crossed =
            std::min(w.bytes.GetLength(), static_cast<int>(static_cast<double>(now - w.startUs) / ByteUs()));
        if (crossed > w.taken)
        {
            TellSent(w);
            done.push_back(w.bytes.Mid(w.taken, crossed - w.taken));
            w.taken = crossed;
        }
    }
    return done;
}

CString CSensorSim::TakeOutputBytes()
{
    CString all;
    for (const CString& write : TakeOutput())
        all += write;
    return all;
}

int64_t CSensorSim::MsUntilDue() const
{
    // Pending are the next output, the next stream record and the end of a restart; the earliest
    // decides. Paced output is due byte by byte, otherwise by the whole write.
    const uint64_t now = m_clock.MonotonicMs() * 1000;
    uint64_t due = UINT64_MAX;
    if (!m_out.empty())
        due = std::min(due, m_bPaced ? NextByteDoneUs() : m_out.front().doneUs);
    if (m_bStreaming && !m_bSilent && !m_bDisconnected)
        due = std::min(due, m_uNextRecordUs);
    if (m_bRestarting)
        due = std::min(due, m_uRestartDoneUs);
    if (due == UINT64_MAX)
        return -1;
    // Rounded up to full milliseconds, so 1 µs left gives 1. Rounding down would return 0 too
    // early and let the caller spin. -1 above means that nothing is pending.
    return due <= now ? 0 : static_cast<int64_t>((due - now + 999) / 1000);
}

// --- Measured values ----------------------------------------------------------------------------

double CSensorSim::Seconds(uint64_t us) const
{
    // The time must not lie before m_startUs, because the difference is unsigned.
    return static_cast<double>(us - m_startUs) / 1e6;
}

int CSensorSim::TorqueCounts(double t) const
{
    const double span = static_cast<double>(m_identity.span);
    // A slow swing with a faster ripple and a little jitter, as a loaded shaft shows it.
    double v = span * (0.35 * std::sin(kTwoPi * t / 6.0) + 0.08 * std::sin(kTwoPi * t / 0.7) +
                       0.004 * std::sin(kTwoPi * t * 37.3) * std::sin(kTwoPi * t * 3.1));
    if (m_bControlOn)
        v += 0.5 * span; // the control signal adds a known step
    v += m_iTorqueOffset;
    if (m_iTorqueStep > 0)
        v = std::round(v / m_iTorqueStep) * m_iTorqueStep;
    return static_cast<int>(std::clamp(std::lround(v), -32767L, 32767L));
}

double CSensorSim::Rpm(double t) const
{
    // Swings between 80 and 160 rpm every 15 seconds. AngleCounts is the integral of this formula,
    // so the two must be changed together.
    return 120.0 + 40.0 * std::sin(kTwoPi * t / 15.0);
}

double CSensorSim::AngleCounts(double t) const
{
    // The integral of the speed, in quadrature counts: four per pulse.
    const double revolutions =
        (120.0 * t + 40.0 * 15.0 / kTwoPi * (1.0 - std::cos(kTwoPi * t / 15.0))) / 60.0;
    // After one full swing of 15 s the cosine part is zero and 30 revolutions remain; with 100
    // pulses per revolution that is 12000 counts.
    return revolutions * 4.0 * static_cast<double>(m_identity.pulsesPerRev);
}

int16_t CSensorSim::AngleOrSpeedValue(double t) const
{
    // Mode 3 sends the speed in rpm, any other mode the angle since the last zeroing.
    if (m_ucAngleSpeedMode == 3)
        return static_cast<int16_t>(std::lround(Rpm(t)));
    const long long counts = std::llround(AngleCounts(t) - m_dAngleZero);
    // Keeps the low 16 bits, so a long run wraps round instead of sticking at a limit: 40000
    // counts are sent as -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(counts & 0xFFFF));
}
