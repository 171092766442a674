// Bytes lost on the line below the program, on the whole program against the simulated sensor: the
// receive thread is held as a stopped process is, the terminal's buffer overflows, and what the
// sensor sends meanwhile is lost. The rows are then the records before the gap and nothing else,
// the user is told, and the page is ready again.
#include "HeldReceiveSink.h"
#include "MainRoadDriver.h"

#include <mutex>

using namespace e2e;

namespace
{
// Passes every block on as the held sink does, and keeps a copy of what reached the program.
class CRecordingHeldSink : public CHeldReceiveSink
{
public:
    using CHeldReceiveSink::CHeldReceiveSink;
    bool operator()(unsigned char* bytes, unsigned count) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.append(reinterpret_cast<const char*>(bytes), count);
        }
        return CHeldReceiveSink::operator()(bytes, count);
    }
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    std::mutex m_mutex;
    std::string m_received;
};

// The stream as the sensor put it on the line, from its record log (counter, torque, second value).
std::string StreamBytes(const std::string& recordLog)
{
    std::ifstream in(recordLog);
    std::string bytes;
    unsigned counter = 0;
    int torque = 0;
    unsigned second = 0;
    while (in >> counter >> torque >> second)
    {
        const char r[5] = {static_cast<char>(counter), static_cast<char>((torque >> 8) & 0xFF),
                           static_cast<char>(torque & 0xFF), static_cast<char>((second >> 8) & 0xFF),
                           static_cast<char>(second & 0xFF)};
        bytes.append(r, 5);
    }
    return bytes;
}

// Where the bytes the program received first differ from the stream the sensor sent: the byte
// offset of the gap in the stream and in what was received, or -1 when none was lost or the stream
// was not found. The log begins with the raw-value answers of the initialisation, which are no
// stream records.
struct Gap
{
    long long inStream = -1;
    long long inReceived = -1;
};
Gap GapInStream(const std::string& received, const std::string& logged)
{
    for (size_t start = 0; start + 10 <= logged.size() && start < 5 * 50; start += 5)
    {
        const std::string stream = logged.substr(start);
        const size_t at = received.find(stream.substr(0, 10));
        if (at == std::string::npos)
            continue;
        size_t i = 0;
        while (at + i < received.size() && i < stream.size() && received[at + i] == stream[i])
            ++i;
        if (at + i < received.size() && i < stream.size())
            return {static_cast<long long>(start + i), static_cast<long long>(at + i)};
        return {};
    }
    return {};
}

// The record places from the one the gap falls in on whose first byte reads as the counter the
// sensor would have sent there: the cut record's own counter, then bytes of the far side that match
// by chance (about one gap in 256). Each passes the check as a record in sequence would.
long long InSequenceFromTheGap(const std::string& received, const std::string& stream, const Gap& gap)
{
    const long long record = gap.inStream / 5;
    const long long begin = gap.inReceived - gap.inStream % 5;
    const auto counter = static_cast<unsigned char>(stream[static_cast<size_t>(record * 5)]);
    long long places = 0;
    while (begin + places * 5 < static_cast<long long>(received.size()) &&
           static_cast<unsigned char>(received[static_cast<size_t>(begin + places * 5)]) ==
               static_cast<unsigned char>(counter + places))
        ++places;
    return places;
}
} // namespace

// The program stopped 2 s at 5000/s and 3 s at 2500/s: more than the terminal holds. A record
// that the gap cut begins with a counter in sequence; it, and a whole record just before a gap
// that falls on a record's edge (the program cannot tell the two apart), are no row, nor are the
// records that were still waiting for the counters after them. The rows are one run of the
// records the sensor sent and end just before the gap; the user is told before the rows are
// stored, once; the page is ready for the next measurement.
TEST(LineGapRoad, BytesLostOnTheLineAreNoRowAndEndTheMeasurement)
{
    struct Case
    {
        const char* name;
        DWORD rateIndex;
        int holdMs;
        // The user's Stop, pressed while the program stood still, is handled before the bytes
        // that came meanwhile.
        bool stopOnReturn;
    };
    const Case cases[] = {{"5000/s stopped 2 s", 0, 2000, false},
                          {"5000/s stopped 2 s, Stop pressed meanwhile", 0, 2000, true},
                          {"2500/s stopped 3 s", 1, 3000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempDir logDir;
        const std::string recordLog = logDir.File("records.txt");
        const std::string link = "/tmp/tormeda-e2e-line-gap-" + std::to_string(getpid());
        CUserMachine machine({"--baud", "921600", "--calib", "2", "--mode", "angle", "--link", link,
                              "--record-log", recordLog});
        ASSERT_FALSE(machine.tty.empty());
        const std::string folder = machine.dir.File("measurements");
        std::string received;
        size_t messagesWhenStored = 0;
        int statusAfter = -1;
        bool startEnabled = false;
        bool stopEnabled = true;
        const int code = machine.Start(
            [&](CMainFrame& frame)
            {
                ASSERT_TRUE(PumpUntil([&] { return Connected(frame); }, 30000));
                SetUpMeasurement(frame, folder, 30, false, true);
                if (::testing::Test::HasFatalFailure())
                    return;
                if (c.rateIndex != 0)
                {
                    auto* adjust = dynamic_cast<CDlgMeasureAdjust*>(frame.MeasureAdjustPage());
                    ASSERT_NE(adjust, nullptr);
                    ASSERT_TRUE(Pick(adjust->m_cbRate, c.rateIndex));
                    adjust->OnCbnSelchangeRate();
                    ASSERT_EQ(adjust->m_psMeasureAdjust->iMeasureRate, c.rateIndex);
                }
                CRecordingHeldSink receive(*frame.m_pPortMan);
                receive.Install(PORT_EVENT_REMOVED | PORT_EVENT_ARRIVED);
                PressStart(frame);
                if (::testing::Test::HasFatalFailure())
                    return;
                Wait(1500);
                // The whole process stands still: the receive thread in its hand-over, the window's
                // thread (its timers too) here.
                receive.HoldNext(c.holdMs);
                ASSERT_TRUE(PumpUntil([&] { return receive.Holding(); }, 3000));
                std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
                if (c.stopOnReturn)
                {
                    // Without the window's events: what the receive thread reads now waits unanalysed.
                    for (int i = 0; i < 200 && receive.Holding(); ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    CDlgMeasureDiagram* page = MeasurePage(frame);
                    ASSERT_NE(page, nullptr);
                    Click(page->m_btnStop);
                }
                ASSERT_TRUE(PumpUntil([&] { return receive.Holds() == 1; }, c.holdMs + 5000));
                ASSERT_TRUE(PumpUntil([&] { return !Measuring(frame); }, 10000)) << "still measuring";
                ASSERT_TRUE(PumpUntil([&] { return frame.m_bStorageDone; }, 10000));
                messagesWhenStored = machine.prompt.Records().size();
                CDlgMeasureDiagram* page = MeasurePage(frame);
                ASSERT_NE(page, nullptr);
                PumpUntil([&] { return frame.m_iLastStatusId == 5270 && page->m_btnStart.IsWindowEnabled(); },
                          3000);
                Wait(300);
                statusAfter = frame.m_iLastStatusId;
                startEnabled = page->m_btnStart.IsWindowEnabled();
                stopEnabled = page->m_btnStop.IsWindowEnabled();
                SimRecords(machine.sim); // flushes the record log
                received = receive.Received();
            });
        EXPECT_EQ(code, 0);
        ASSERT_FALSE(received.empty());

        const std::string stream = StreamBytes(recordLog);
        const Gap gapAt = GapInStream(received, stream);
        const long long gap = gapAt.inStream;
        ASSERT_GE(gap, 0) << "no byte of the stream was lost: the hold did not overflow the terminal";
        // The program sees the gap at the first record place whose counter is out of sequence.
        // The three records held then, waiting for the counters after them, are no row: a cut
        // record reads in sequence, and a whole one ahead of a gap on a record's edge cannot be
        // told from one. So the rows end four places before that one.
        const long long inSequence = InSequenceFromTheGap(received, stream, gapAt);
        const long long lastWhole = gap / 5 + inSequence - 4;
        printf("%s: the gap begins at byte %lld of the stream (record %lld, byte %lld); %lld record "
               "places from there read in sequence\n",
               c.name, gap, gap / 5, gap % 5, inSequence);
        // More than the three records held would make a row of bytes from both sides.
        ASSERT_LE(inSequence, 3) << "the chance that the check cannot catch";

        const auto values = FilesIn(folder, ".csv");
        std::vector<std::string> lines;
        for (const std::string& f : values)
            if (ValueRows(Lines(f)) >= 0)
                lines = Lines(f);
        ASSERT_FALSE(lines.empty()) << "no measured-value file";
        const long long rows = ValueRows(lines);
        const size_t first = FirstValueRow(lines);
        const long long firstRecord =
            RowsInTheSensorsRecords(lines, first, first + static_cast<size_t>(rows), recordLog);
        ASSERT_GE(firstRecord, 0) << "a row that is no record the sensor sent, or rows out of order";
        EXPECT_EQ(firstRecord + rows - 1, lastWhole) << "the rows do not end just before the gap";

        ASSERT_EQ(machine.prompt.Records().size(), 1u);
        EXPECT_NE(std::string(machine.prompt.Records()[0].text.GetString()).find("lost on the line"),
                  std::string::npos)
            << machine.prompt.Records()[0].text.GetString();
        EXPECT_EQ(messagesWhenStored, 1u) << "the user was not told before the rows were stored";
        EXPECT_EQ(statusAfter, 5270);
        EXPECT_TRUE(startEnabled);
        EXPECT_FALSE(stopEnabled);
    }
}
