#pragma once
// A simulated torque sensor: bytes from the program go in, the sensor's replies and stream
// records come out. It keeps its configuration blocks by the sensor's block rules, answers the
// commands the program uses, streams smooth, plausible measured values and can be told to
// misbehave. Time comes only from the clock it is given, so tests drive it in zero time; the
// wire is modelled by releasing each write only when its bytes could have crossed the line at
// the sensor's baud rate.

#include "CClock.h"
#include "CString.h"
#include "WinTypes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// NACK codes of the simulated firmware; the angle overflow is the one the program acts on.
constexpr BYTE SIM_NACK_CHECKSUM = '1';
constexpr BYTE SIM_NACK_UNKNOWN_COMMAND = '2';
constexpr BYTE SIM_NACK_BAD_DATA = '3';
constexpr BYTE SIM_NACK_BAD_BLOCK = '4';
constexpr BYTE SIM_NACK_READ_ONLY = '5';
constexpr BYTE SIM_NACK_BLOCK_SUMS = '6';

// Who the sensor is. Everything here shapes the long status and the blocks at power-up.
struct SensorSimIdentity
{
    BYTE busAddress = 1;
    BYTE statorType = 7;
    BYTE statorRev = 6;
    BYTE rotorType = 5;
    BYTE rotorRev = 2;
    BYTE deviceKind = 0; // 1 = an AMX-USB device
    BYTE noDigitalInput = 1;
    BYTE calibState = 2; // 1 none, 2 factory, 3 user calibration active
    DWORD statorModelNr = 4600;
    DWORD statorSerialNr = 210417;
    DWORD rotorModelNr = 4611;
    DWORD rotorSerialNr = 210418;
    DWORD rangeCode = 0x3100; // coded decimal in cN·m: 1000 cN·m
    BYTE accuracyCode = 100;  // class 0.5
    DWORD pulsesPerRev = 360;
    DWORD span = 20000;          // raw count of the upper range value
    DWORD uncertaintyRaw = 1500; // 0.15 %
    DWORD baudRate = 115200;
    BYTE angleSpeedMode = 4; // 3 speed, 4 angle
    int64_t madeAt = 1'600'000'000;
    CString rotorText1 = "KV4600";
    CString rotorText2 = "SIM";
    std::array<BYTE, 256> userData = {};
};

// Raw counts of the two measuring channels that the 'A' reply gives while the sensor is at rest
// with the control signal off, with it on, and under load; a user adjustment reads these.
struct SimAdjustmentRaw
{
    DWORD off[2] = {32768, 32768};
    DWORD on[2] = {32768, 32768};
    DWORD loaded[2] = {32768, 32768};
};

class CSensorSim
{
public:
    // How the sensor answers a restart request.
    enum class RestartAnswer
    {
        AckThenAnnounce,        // ACK at once, the '@' frame after the restart (two writes)
        AckAndAnnounceTogether, // ACK and '@' in one write after the restart
        AnnounceOnly            // only the '@' frame after the restart
    };

    explicit CSensorSim(IClock& clock, const SensorSimIdentity& identity = {});

    // Bytes the program wrote.
    void Receive(const BYTE* data, int count);
    void Receive(const CString& bytes) { Receive(bytes.bytes(), bytes.GetLength()); }
    // Runs what is due by the clock: the end of a restart, stream records.
    void Poll();
    // The writes whose bytes have crossed the wire by now, one string per write, oldest first.
    std::vector<CString> TakeOutput();
    // All of it as one string, for tests that do not care where writes begin.
    CString TakeOutputBytes();
    // Paced output, as a UART and a USB adapter deliver it: TakeOutput then also hands out the
    // part of a write that has crossed the line so far, so at 9600 bytes come one by one.
    void SetPacedOutput(bool on) { m_bPaced = on; }
    // Milliseconds until something is due (a write completes, a record, the end of a restart);
    // -1 when nothing is pending.
    int64_t MsUntilDue() const;

    DWORD BaudRate() const { return m_uBaudRate; }
    bool IsStreaming() const { return m_bStreaming; }
    bool IsRestarting() const { return m_bRestarting; }
    BYTE CalibState() const { return m_ucCalibState; }
    BYTE AngleSpeedMode() const { return m_ucAngleSpeedMode; }
    bool ControlSignalOn() const { return m_bControlOn; }
    // The 32 stored bytes of a block, or an empty string for a block the sensor does not have.
    CString Block(BYTE blockNr) const;
    // Stream records dropped because the wire could not carry them.
    uint64_t DroppedRecords() const { return m_uDroppedRecords; }
    // Stream records put on the wire since the simulator started.
    uint64_t StreamedRecords() const { return m_uStreamedRecords; }

    // Fault switches.
    void SetCorruptChecksum(bool on) { m_bCorruptChecksum = on; }
    void DropNextReplies(int count) { m_iDropReplies = count; }
    void SetSilent(bool on);
    // The next reply goes out with its first bytes only, and the sensor then falls silent, as one
    // whose power or cable went mid-answer (SetSilent(false) ends it). The cut answer is no record.
    void CutNextReply(int bytes) { m_iCutNextReply = bytes; }
    void SetForcedNack(BYTE code) { m_ucForcedNack = code; } // 0 = off
    void SetAngleOverflow(bool on) { m_bAngleOverflow = on; }
    // The torque moves in steps of this many counts (0: every count), so that it takes a level at
    // a multiple of the step exactly as it passes it.
    void SetTorqueStep(int counts) { m_iTorqueStep = counts; }
    // A steady load on the shaft, in counts: the torque swings and ripples around it, so that a
    // load beyond the swing gives values of one sign only, as a bench under load does.
    void SetTorqueOffset(int counts) { m_iTorqueOffset = counts; }
    void SetDisconnected(bool on);
    bool IsDisconnected() const { return m_bDisconnected; }
    void SetRestartAnswer(RestartAnswer answer) { m_eRestartAnswer = answer; }
    void SetRestartDelayMs(unsigned ms) { m_uRestartDelayMs = ms; }
    // Replies of a command, or the replies to a request of that command (0: every reply), go out
    // in two blocks: the bytes from offset on follow delayMs later, as when an adapter splits a
    // reply. offset 0 switches it off.
    void SetSplitReplies(BYTE cmd, int offset, unsigned delayMs)
    {
        m_ucSplitCmd = cmd;
        m_iSplitOffset = offset;
        m_uSplitDelayMs = delayMs;
    }
    // Fixed raw counts per state instead of the moving shaft; loaded picks the load's counts
    // while the control signal is off.
    void SetAdjustmentRaw(const SimAdjustmentRaw& raw)
    {
        m_adjustRaw = raw;
        m_bAdjustRaw = true;
    }
    void SetLoaded(bool on) { m_bLoaded = on; }
    // The ACK to the next stream start is lost; the records follow as usual.
    void DropNextStreamAck() { m_bDropStreamAck = true; }
    // Stream records back to back, as fast as the line carries them, whatever rate was asked
    // for: a load no real sensor puts on the program.
    void SetWireLimitStream(bool on) { m_bWireLimit = on; }
    // Told of every stream record put on the wire: its counter, torque counts and second value;
    // and of every raw-value answer (the values of a polled rate), with counter 0. Told when its
    // first byte crosses the line: what silence or a lost line takes back before is never sent.
    using RecordSink = std::function<void(BYTE counter, int torque, uint16_t second)>;
    void SetRecordSink(RecordSink sink) { m_recordSink = std::move(sink); }

    // The baud rate the sensor takes from a stator operation baud code; 0 for an unknown code.
    static DWORD BaudRateOfCode(BYTE code, BYTE statorRev);
    static BYTE CodeOfBaudRate(DWORD baud);
    // The coded decimal of a value in cN·m: three digits and a decimal-point code.
    static DWORD EncodeCodedDecimal(double value);

private:
    using Block32 = std::array<BYTE, 32>;

    void BuildBlocks(const SensorSimIdentity& id);
    void HandleFrame(const std::vector<BYTE>& frame);
    void HandleWriteBlock(const std::vector<BYTE>& frame);
    void FinishRestart();
    void ApplyBlocks();
    void StopStream();
    void ResetParser();
    void ParseByte(BYTE b);

    struct SentRecord
    {
        BYTE counter;
        int torque;
        uint16_t second;
    };
    void Reply(BYTE cmd, const BYTE* data, int n, const SentRecord* record = nullptr);
    void ReplyAt(BYTE cmd, const BYTE* data, int n, uint64_t atUs, const SentRecord* record = nullptr);
    void ReplyAck();
    void ReplyNack(BYTE code);
    CString MakeFrame(BYTE cmd, const BYTE* data, int n) const;
    // A droppable write that does not fit into the transmit buffer is lost, and its record unsent.
    void QueueWrite(const CString& bytes, uint64_t atUs, bool droppable, const SentRecord* record = nullptr);

    // Measured values at a monotonic time.
    double Seconds(uint64_t us) const;
    int TorqueCounts(double t) const;
    double Rpm(double t) const;
    double AngleCounts(double t) const;
    int16_t AngleOrSpeedValue(double t) const;

    struct Write
    {
        CString bytes;
        uint64_t startUs;
        uint64_t doneUs;
        int taken = 0;                    // bytes already handed out by the paced output
        std::optional<SentRecord> record; // told to the record sink as its first byte goes out
    };
    void TellSent(Write& w);
    double ByteUs() const;
    // When the next byte of the head write has crossed the line.
    uint64_t NextByteDoneUs() const;

    IClock& m_clock;
    uint64_t m_startUs;
    BYTE m_ucAddress;
    BYTE m_ucStatorRev;
    SensorSimIdentity m_identity;
    std::map<BYTE, Block32> m_blocks;

    DWORD m_uBaudRate;
    BYTE m_ucCalibState;
    BYTE m_ucAngleSpeedMode;
    bool m_bControlOn = false;
    SimAdjustmentRaw m_adjustRaw;
    bool m_bAdjustRaw = false;
    bool m_bLoaded = false;
    double m_dAngleZero = 0.0;
    bool m_bBlocksChanged = false;
    RecordSink m_recordSink;

    // Receive parser.
    enum class RxState
    {
        Idle,
        AfterStx,
        Body
    };
    RxState m_eRx = RxState::Idle;
    std::vector<BYTE> m_rxFrame;
    bool m_bRxPendingStx = false;
    int m_iStxRun = 0;
    uint64_t m_uLastRxMs = 0;

    // Restart.
    bool m_bRestarting = false;
    uint64_t m_uRestartDoneUs = 0;

    // Stream.
    bool m_bStreaming = false;
    uint64_t m_uNextRecordUs = 0;
    uint64_t m_uRecordPeriodUs = 0;
    BYTE m_ucCounter = 0;
    uint64_t m_uDroppedRecords = 0;
    uint64_t m_uStreamedRecords = 0;

    // Wire.
    std::deque<Write> m_out;
    uint64_t m_uWireFreeUs = 0;

    // Faults.
    bool m_bCorruptChecksum = false;
    int m_iDropReplies = 0;
    int m_iCutNextReply = 0;
    bool m_bSilent = false;
    BYTE m_ucForcedNack = 0;
    bool m_bAngleOverflow = false;
    int m_iTorqueStep = 0;
    int m_iTorqueOffset = 0;
    bool m_bDisconnected = false;
    RestartAnswer m_eRestartAnswer = RestartAnswer::AckThenAnnounce;
    unsigned m_uRestartDelayMs = 800;
    bool m_bPaced = false;
    BYTE m_ucSplitCmd = 0;
    BYTE m_ucAnswering = 0; // the request being answered, while it is
    int m_iSplitOffset = 0;
    unsigned m_uSplitDelayMs = 0;
    bool m_bDropStreamAck = false;
    bool m_bWireLimit = false;
};
