// The bulk port over scripted pipes: the two pipes, an open that gets only the read pipe, blocks
// that grow with a reconfigure, writes, and the loop's end on a read error.

#include "FakeUsbTransport.h"

#include "ports/CLibusbTransport.h"
#include "ports/CPortBulk.h"
#include "ports/CThreadMan.h"

#include <gtest/gtest.h>

namespace
{
const char* const kDevice = "/dev/bus/usb/001/004";

// Members are destroyed in reverse order, so the port goes before the sinks, the host and the bus
// it points to. Keep port declared last.
struct CBulkRig
{
    explicit CBulkRig(bool withWritePipe = true)
    {
        in = bus.Add(std::string(kDevice) + "/Pipe00");
        // Makes the pipe a stream rather than a source of whole reports, so a push of 20 bytes can
        // be read in blocks of 8.
        in->bReports = false;
        if (withWritePipe)
            out = bus.Add(std::string(kDevice) + "/Pipe01");
        port = std::make_unique<CPortBulk>(nullptr, false, bus.Opener());
        host.SetPort(port.get());
        port->SetThreadHost(&host);
    }
    // Close ends the I/O loop while the sinks and the host still exist. It runs after tests that
    // closed the port themselves too, so a second Close must do no harm.
    ~CBulkRig() { port->Close(false); }
    bool Open(unsigned blockSize = 8)
    {
        return port->Open(kDevice, nullptr, &sinks.data, blockSize, &sinks.events, 0);
    }

    CFakeUsbBus bus;
    std::shared_ptr<CFakeUsbDevice> in, out;
    CThreadMan host;
    CRecordingSinks sinks;
    std::unique_ptr<CPortBulk> port;
};
} // namespace

TEST(BulkPort, ReadsPipe00AndWritesPipe01)
{
    CBulkRig rig;
    ASSERT_TRUE(rig.Open());
    EXPECT_TRUE(rig.port->IsLoopRunning());
    rig.in->Push(Range(0, 20));
    // The loop delivers on its own thread, so the test waits for the byte count before it compares
    // contents.
    ASSERT_TRUE(WaitUntil([&] { return rig.sinks.Received().size() >= 20; }));
    EXPECT_EQ(rig.sinks.Received(), Range(0, 20));
    for (const Bytes& block : rig.sinks.Blocks())
        EXPECT_LE(block.size(), 8u);

    // Range excludes its end: 0x40 to 0x50 is 16 bytes, the length passed to Write.
    const Bytes frame = Range(0x40, 0x50);
    EXPECT_TRUE(rig.port->Write(frame.data(), 16));
    EXPECT_TRUE(rig.port->WriteByte(0x7F));
    EXPECT_EQ(rig.out->Writes(), (std::vector<Bytes>{frame, Bytes{0x7F}}));
    EXPECT_TRUE(rig.in->Writes().empty());
    EXPECT_FALSE(rig.port->ApplySettings()) << "a bulk port has no settings";
}

TEST(BulkPort, OpenWithoutWritePipeFailsAndCloseReleasesTheReadPipe)
{
    CBulkRig rig(false);
    EXPECT_FALSE(rig.Open());
    // The read side stays open with its loop until Close.
    EXPECT_TRUE(rig.port->IsOpen());
    EXPECT_TRUE(rig.port->IsLoopRunning());
    EXPECT_EQ(rig.in->OpenTransports(), 1);
    const unsigned char b = 1;
    // The read pipe alone is open, so there is nothing to write to although IsOpen is true.
    EXPECT_FALSE(rig.port->Write(&b, 1));
    EXPECT_TRUE(rig.port->Close(false));
    EXPECT_FALSE(rig.port->IsOpen());
    EXPECT_FALSE(rig.port->IsLoopRunning());
    EXPECT_EQ(rig.in->OpenTransports(), 0);
}

TEST(BulkPort, LargerBlockSizeAfterReconfigureGetsLargerBlocks)
{
    CBulkRig rig;
    ASSERT_TRUE(rig.Open(8));
    // The sinks are replaced while the loop runs, and before the push, so that the data meets the
    // new size. With 64, the 40 bytes come as one block; with the old size of 8 they would need
    // five.
    ASSERT_TRUE(rig.port->InstallSinks(&rig.sinks.data, 64, &rig.sinks.events, 0));
    rig.in->Push(Range(0, 40));
    ASSERT_TRUE(WaitUntil([&] { return rig.sinks.Received().size() >= 40; }));
    EXPECT_EQ(rig.sinks.Blocks(), (std::vector<Bytes>{Range(0, 40)}));
}

TEST(BulkPort, ReadErrorEndsTheLoopAndReachesTheEventSink)
{
    CBulkRig rig;
    ASSERT_TRUE(rig.Open());
    rig.in->FailReads(EPIPE);
    ASSERT_TRUE(WaitUntil([&] { return !rig.port->IsLoopRunning(); }));
    // Compared right after the loop has ended, without another wait: the event must reach the sink
    // before IsLoopRunning turns false.
    EXPECT_EQ(rig.sinks.Events(), (std::vector<std::pair<unsigned long, unsigned long>>{{EV_ERR, EPIPE}}));
}

TEST(BulkPort, FailedOrShortWritesReportFailure)
{
    CBulkRig rig;
    ASSERT_TRUE(rig.Open());
    // Indexes count from 0: the first write fails and the second passes, so a failed write must
    // leave the port usable.
    rig.out->failingWrites = {0};
    rig.out->writeError = ETIMEDOUT;
    const Bytes frame = Range(0, 4);
    EXPECT_FALSE(rig.port->Write(frame.data(), 4));
    EXPECT_TRUE(rig.port->Write(frame.data(), 4));
    rig.port->Close(false);
    EXPECT_FALSE(rig.port->Write(frame.data(), 4)) << "closed";
    EXPECT_EQ(rig.out->OpenTransports(), 0);
}

TEST(BulkPort, LibusbOpensNothingThatIsNoPipeOfAUsbDevice)
{
    // /dev/null exists but is no USB device; the other paths lack a directory or name one that
    // does not exist.
    for (const char* path :
         {"/dev/null/Pipe00", "/dev/null/Pipe01", "/dev/null/Pipe02", "Pipe00", "/nowhere/Pipe01"})
        EXPECT_EQ(OpenLibusbPipe(path), nullptr) << path;
    // No scripted opener is passed here, so the port has to refuse the path by its own means.
    CPortBulk port(nullptr, false);
    EXPECT_FALSE(port.Open("/dev/null", nullptr, nullptr, 64, nullptr, 0));
    EXPECT_FALSE(port.IsOpen());
}
