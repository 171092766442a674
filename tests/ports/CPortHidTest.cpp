// The HID ports over a scripted device: report formats both ways, counts from the device that
// lie, chunked writes that fail, the HidPos stream switch, the SurePosSio feature read, and the
// I/O loop's end on a read error.

#include "FakeUsbTransport.h"

#include "ports/CPortHidCom.h"
#include "ports/CPortHidPos.h"
#include "ports/CPortHidSurePosFlash.h"
#include "ports/CPortHidSurePosSio.h"
#include "ports/CThreadMan.h"

#include <gtest/gtest.h>

namespace
{
const char* const kNode = "/dev/hidraw7";

// A HID port of type T over a fake device, on its own I/O thread. The default device has
// 64-byte input reports and 63-byte output reports: report lengths 65 and 64 with the id byte.
template <class T> struct CHidRig
{
    explicit CHidRig(uint8_t inBytes = 64, uint8_t outBytes = 63, uint16_t page = 0xFFA0, uint8_t usage = 1)
    {
        // The device is registered under the node itself; unlike the bulk port, a HID port adds no
        // pipe name to the path.
        device = bus.Add(kNode);
        device->descriptor = VendorDescriptor(inBytes, outBytes, page, usage);
        port = std::make_unique<T>(nullptr, false, bus.Opener());
        host.SetPort(port.get());
        port->SetThreadHost(&host);
    }
    // Stops the I/O thread before the members it uses are destroyed. The port is the last member
    // and so the first to go.
    ~CHidRig() { port->Close(false); }
    bool Open(bool withSink = true)
    {
        // The block size of 256 differs from the report lengths on purpose, so a test can see
        // which of the two the port uses. Without a data sink, input stays in the port's ring for
        // Read and ReadAvailable.
        return port->Open(kNode, nullptr, withSink ? &sinks.data : nullptr, 256, &sinks.events, 0);
    }

    CFakeUsbBus bus;
    std::shared_ptr<CFakeUsbDevice> device;
    CThreadMan host;
    CRecordingSinks sinks;
    std::unique_ptr<T> port;
};

// Fills a report with zeros up to its full length: the default of 65 is the id byte plus 64 data
// bytes. A head longer than length would be cut by the resize.
Bytes Report(std::initializer_list<unsigned char> head, size_t length = 65)
{
    Bytes r(head);
    r.resize(length, 0);
    return r;
}
} // namespace

TEST(HidPort, OpenReadsTheReportLengthsAndRunsTheLoop)
{
    CHidRig<CPortHidCom> rig;
    ASSERT_TRUE(rig.Open());
    EXPECT_TRUE(rig.port->IsLoopRunning());
    EXPECT_EQ(rig.port->Caps().InputReportByteLength, 65);
    // One whole input report per read; the caller's block size gives way to the report length.
    EXPECT_EQ(rig.port->BlockSize(), 65u);
    // One more than the report length: 65 + 1.
    EXPECT_EQ(rig.port->SinkBlockSize(), 66u);
    EXPECT_TRUE(rig.Open()) << "a second open of an open port";
    // The second open succeeded without taking another transport, so a single Close is enough to
    // bring the count to 0.
    EXPECT_EQ(rig.device->OpenTransports(), 1);
    EXPECT_TRUE(rig.port->Close(false));
    EXPECT_FALSE(rig.port->IsOpen());
    EXPECT_EQ(rig.device->OpenTransports(), 0);
}

TEST(HidPort, DeviceWithoutUsableDescriptorDoesNotOpen)
{
    CHidRig<CPortHidCom> rig;
    rig.device->bHasDescriptor = false;
    EXPECT_FALSE(rig.Open());
    rig.device->bHasDescriptor = true;
    rig.device->descriptor = {0x06, 0xA0, 0xFF, 0xA1, 0x01}; // collection never closed
    // The same port is tried again, so a failed open must leave it in a state from which Open can
    // start over. The transport count below shows that neither attempt kept the device.
    EXPECT_FALSE(rig.Open());
    EXPECT_FALSE(rig.port->IsOpen());
    EXPECT_EQ(rig.device->OpenTransports(), 0);
    // The bus has no device under this name, so here the opener fails before a descriptor is asked
    // for.
    EXPECT_FALSE(CHidRig<CPortHidCom>().port->Open("/dev/nothing", nullptr, nullptr, 256, nullptr, 0));
}

TEST(HidPort, HidComSendsHundredBytesInTwoReports)
{
    CHidRig<CPortHidCom> rig;
    ASSERT_TRUE(rig.Open());
    const Bytes data = Range(0, 100);
    ASSERT_TRUE(rig.port->Write(data.data(), 100));
    const auto writes = rig.device->Writes();
    ASSERT_EQ(writes.size(), 2u);
    // The header is 0x00, 0x30 and the data count. A chunk holds 60 bytes (0x3C), one less than
    // the 61 that would fit behind the header, so the 64-byte report ends in a zero: 3 + 60 + 1.
    Bytes first{0x00, 0x30, 0x3C};
    first.insert(first.end(), data.begin(), data.begin() + 60);
    first.push_back(0x00);
    // The remaining 40 bytes (0x28) follow their own header, and zeros fill the report from byte
    // 43 to its full 64 bytes.
    Bytes second{0x00, 0x30, 0x28};
    second.insert(second.end(), data.begin() + 60, data.end());
    second.resize(64, 0x00);
    EXPECT_EQ(writes[0], first);
    EXPECT_EQ(writes[1], second);

    ASSERT_TRUE(rig.port->WriteByte(0x41));
    // Index 2, because the two reports of the long write are still recorded. A single byte also
    // goes out as a full report.
    EXPECT_EQ(rig.device->Writes()[2], Report({0x00, 0x30, 0x01, 0x41}, 64));
}

TEST(HidPort, ChunkedWriteFailsAtTheFirstFailedReport)
{
    // Which report fails: the first, or one in the middle.
    for (int failing : {0, 1})
    {
        CHidRig<CPortHidCom> rig;
        ASSERT_TRUE(rig.Open());
        // A zero-based write index: 1 lets the first report pass and fails the second.
        rig.device->failingWrites = {failing};
        const Bytes data = Range(0, 150); // three reports of 60, 60 and 30
        EXPECT_FALSE(rig.port->Write(data.data(), 150)) << failing;
        // The failed attempt is recorded too, hence failing + 1: one entry if report 0 fails, two
        // if report 1 does. The third report must not be tried.
        EXPECT_EQ(rig.device->Writes().size(), size_t(failing + 1)) << "nothing sent after the failure";
    }
}

TEST(HidPort, WritesOfTheOtherVariantsCarryTheirHeaders)
{
    // The values 1 to 69 equal their positions in the data, so the first or last byte of a report
    // shows where the write was split.
    const Bytes data = Range(1, 70);
    {
        CHidRig<CPortHidPos> rig;
        ASSERT_TRUE(rig.Open());
        // The header is 0xFD and the count, which leaves 62 of 64 bytes for data. The first report
        // is therefore full and ends with value 62; the second carries 7 bytes, from 63 to 69.
        ASSERT_TRUE(rig.port->Write(data.data(), 69)); // 62 and 7
        const auto w = rig.device->Writes();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(Bytes(w[0].begin(), w[0].begin() + 3), (Bytes{0xFD, 62, 1}));
        EXPECT_EQ(w[0].back(), 62);
        EXPECT_EQ(w[1], Report({0xFD, 7, 63, 64, 65, 66, 67, 68, 69}, 64));
    }
    {
        CHidRig<CPortHidSurePosSio> rig;
        ASSERT_TRUE(rig.Open());
        // Five header bytes leave room for 59 data bytes. Byte 1 is the data count plus 4: 59 + 4
        // = 63 in the first report and 10 + 4 = 14 in the second, whose data starts with value 60.
        ASSERT_TRUE(rig.port->Write(data.data(), 69)); // 59 and 10
        const auto w = rig.device->Writes();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(Bytes(w[0].begin(), w[0].begin() + 6), (Bytes{0x00, 63, 0x00, 0x08, 0x00, 1}));
        EXPECT_EQ(w[0].back(), 59);
        EXPECT_EQ(Bytes(w[1].begin(), w[1].begin() + 6), (Bytes{0x00, 14, 0x00, 0x08, 0x00, 60}));
    }
    {
        CHidRig<CPortHidSurePosFlash> rig;
        ASSERT_TRUE(rig.Open());
        // This variant refuses single bytes and passes a buffer on as it is: five bytes in, five
        // bytes out, with no header and no padding to the report length.
        EXPECT_FALSE(rig.port->WriteByte(0x41));
        ASSERT_TRUE(rig.port->Write(data.data(), 5));
        EXPECT_EQ(rig.device->Writes(), (std::vector<Bytes>{Range(1, 6)}));
    }
}

TEST(HidPort, ReportThatWouldNotFitIsNotWritten)
{
    CHidRig<CPortHidCom> rig;
    ASSERT_TRUE(rig.Open());
    const Bytes data = Range(0, 64);
    const unsigned char header[3] = {0x00, 0x30, 62};
    EXPECT_FALSE(rig.port->WriteReport(header, 3, data.data(), 62)) << "3 + 62 bytes in a 64-byte report";
    EXPECT_FALSE(rig.port->WriteReport(header, 3, data.data(), 64));
    // The limit itself: 3 + 61 = 64 bytes fill the report exactly. The count of one write below
    // proves that the two larger ones never got to the device.
    EXPECT_TRUE(rig.port->WriteReport(header, 3, data.data(), 61));
    EXPECT_EQ(rig.device->Writes().size(), 1u);
    rig.port->Close(false);
    EXPECT_FALSE(rig.port->WriteByte(1)) << "closed";
}

TEST(HidPort, InputCountsAreClampedToTheReport)
{
    // One input report and the payload the port should take from it.
    struct Row
    {
        const char* what;
        Bytes report;
        Bytes delivered;
    };
    // Here the count is in byte 2 and the data starts at byte 3. The count is signed, so 0xF0
    // means -16 and yields nothing. A count of 100 with two bytes behind it yields those two.
    const Row hidCom[] = {
        {"count 4", Report({0x00, 0x00, 4, 'a', 'b', 'c', 'd', 'e'}), Bytes{'a', 'b', 'c', 'd'}},
        {"count beyond the report", Bytes{0x00, 0x00, 100, 'a', 'b'}, Bytes{'a', 'b'}},
        {"negative count", Report({0x00, 0x00, 0xF0, 'a'}), Bytes{}},
        {"count 0", Report({0x00, 0x00, 0, 'a'}), Bytes{}},
        {"too short for a count", Bytes{0x00, 0x00, 1}, Bytes{}},
    };
    // Here the count is in byte 1 and the data starts at byte 5. 127 is the largest positive
    // signed count and 0x80 is -128, so the rows sit at both ends of the range.
    const Row hidPos[] = {
        {"count 3", Report({0x00, 3, 9, 9, 9, 'x', 'y', 'z', 'w'}), Bytes{'x', 'y', 'z'}},
        {"count beyond the report", Bytes{0x00, 127, 9, 9, 9, 'x'}, Bytes{'x'}},
        {"negative count", Report({0x00, 0x80, 9, 9, 9, 'x'}), Bytes{}},
    };
    // Feeds the report straight into the port, which is neither open nor running a loop. With no
    // sink installed the payload lands in the ring, where ReadAvailable finds it.
    auto check = [](CPortUsbBase& port, const Row& r)
    {
        // Drops what an earlier row may have left in the ring, so that a failure shows up in its
        // own row.
        port.PurgeInput();
        Bytes report = r.report;
        port.DeliverInput(report.data(), static_cast<unsigned>(report.size()));
        unsigned char buf[300];
        const unsigned n = port.ReadAvailable(buf, sizeof buf);
        EXPECT_EQ(Bytes(buf, buf + n), r.delivered) << r.what;
    };
    CPortHidCom com(nullptr, false);
    for (const Row& r : hidCom)
        check(com, r);
    CPortHidPos pos(nullptr, false);
    for (const Row& r : hidPos)
        check(pos, r);
    // This variant knows no count: the whole report is data, the leading id byte included.
    CPortHidSurePosFlash flash(nullptr, false);
    check(flash, {"whole report", Bytes{0x00, 1, 2, 3}, Bytes{0x00, 1, 2, 3}});
}

TEST(HidPort, ReportsReachTheSinkThroughTheLoop)
{
    CHidRig<CPortHidCom> rig;
    ASSERT_TRUE(rig.Open());
    rig.device->Push(Report({0x00, 0x00, 3, 'a', 'b', 'c'}));
    rig.device->Push(Report({0x00, 0x00, 2, 'd', 'e'}));
    ASSERT_TRUE(WaitUntil([&] { return rig.sinks.Received().size() >= 5; }));
    // Two reports give two blocks. Their payloads are not merged, even if both reports are waiting
    // when the loop reads.
    EXPECT_EQ(rig.sinks.Blocks(), (std::vector<Bytes>{{'a', 'b', 'c'}, {'d', 'e'}}));
}

TEST(HidPort, ReadsWithoutSinkComeFromTheRing)
{
    CHidRig<CPortHidCom> rig;
    ASSERT_TRUE(rig.Open(false));
    COMMTIMEOUTS t;
    // By the COMMTIMEOUTS rules the total timeout is 0 * 3 + 5000 ms. Read can thus wait for the
    // loop to move the report into the ring; a Read that returned at once could come too early.
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 5000;
    ASSERT_TRUE(rig.port->SetTimeouts(&t));
    rig.device->Push(Report({0x00, 0x00, 3, 'a', 'b', 'c'}));
    unsigned char buf[3] = {};
    EXPECT_EQ(rig.port->Read(buf, 3), 3u);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{'a', 'b', 'c'}));
}

TEST(HidPort, ReadErrorEndsTheLoopAndReachesTheEventSink)
{
    CHidRig<CPortHidCom> rig;
    ASSERT_TRUE(rig.Open());
    rig.device->FailReads(ENODEV);
    ASSERT_TRUE(WaitUntil([&] { return !rig.port->IsLoopRunning(); }));
    EXPECT_EQ(rig.sinks.Events(), (std::vector<std::pair<unsigned long, unsigned long>>{{EV_ERR, ENODEV}}));
    // The port stays open until it is closed.
    EXPECT_TRUE(rig.port->IsOpen());
    // The loop is already over, yet the transport is still held; Close has to release it in this
    // state as well.
    EXPECT_TRUE(rig.port->Close(true));
    EXPECT_EQ(rig.device->OpenTransports(), 0);
}

TEST(HidPort, HidPosSwitchesTheStreamOnAndOff)
{
    // Feature reports as the port sends them: stream on, stream off, and the request with which it
    // reads the state back.
    const Bytes on{0xFE, 0x01}, off{0xFE, 0x00}, readBack{0xFE, 0xFF};
    {
        CHidRig<CPortHidPos> rig;
        ASSERT_TRUE(rig.Open());
        EXPECT_EQ(rig.device->featuresSet, (std::vector<Bytes>{on}));
        EXPECT_EQ(rig.device->featuresAsked, (std::vector<Bytes>{readBack}));
        // ApplySettings sends the switch again, which is why the list after Close has two entries
        // for on before the one for off.
        EXPECT_TRUE(rig.port->ApplySettings());
        rig.port->Close(false);
        EXPECT_EQ(rig.device->featuresSet, (std::vector<Bytes>{on, on, off}));
    }
    {
        CHidRig<CPortHidPos> rig;
        ASSERT_TRUE(rig.Open());
        // true tells the port that the device is gone, so it must skip the off report it sends on
        // a normal close.
        rig.port->Close(true);
        EXPECT_EQ(rig.device->featuresSet, (std::vector<Bytes>{on})) << "a removed device is not told";
    }
}

TEST(HidPort, SurePosSioFetchesAnnouncedDataFromTheFeatureReport)
{
    // notification is the input report, feature the answer the device gives when the port asks for
    // the data, and delivered what must end up in the ring. Byte 1 of the answer is the data count
    // plus 2 and the data starts at byte 3: 5 means three bytes. 200 is cut to the two bytes
    // present, and 1 would be -1 bytes, so nothing is delivered.
    struct Row
    {
        const char* what;
        Bytes notification;
        Bytes feature;
        Bytes delivered;
    } rows[] = {
        {"flag in the second notification", Bytes{0x00, 0x00, 0x00, 0x00, 0x10, 0x00},
         Bytes{0x00, 5, 0x00, 'a', 'b', 'c'}, Bytes{'a', 'b', 'c'}},
        {"flag in byte 1", Bytes{0x00, 0x20, 0x00}, Bytes{0x00, 4, 0x00, 'a', 'b'}, Bytes{'a', 'b'}},
        {"no flag", Bytes{0x00, 0x01, 0x00, 0x00}, Bytes{0x00, 4, 0x00, 'a', 'b'}, Bytes{}},
        {"too short", Bytes{0x00, 0x30}, Bytes{0x00, 4, 0x00, 'a', 'b'}, Bytes{}},
        {"count beyond the answer", Bytes{0x00, 0x30, 0x00}, Bytes{0x00, 200, 0x00, 'a', 'b'},
         Bytes{'a', 'b'}},
        {"count below 1", Bytes{0x00, 0x30, 0x00}, Bytes{0x00, 1, 0x00, 'a', 'b'}, Bytes{}},
    };
    for (const Row& r : rows)
    {
        CHidRig<CPortHidSurePosSio> rig;
        // The port must be open, since the notification makes it ask the device for the feature
        // report. It has no data sink, so the result can be read back from the ring.
        ASSERT_TRUE(rig.Open(false));
        rig.device->featureAnswer = r.feature;
        Bytes report = r.notification;
        rig.port->DeliverInput(report.data(), static_cast<unsigned>(report.size()));
        unsigned char buf[300];
        const unsigned n = rig.port->ReadAvailable(buf, sizeof buf);
        EXPECT_EQ(Bytes(buf, buf + n), r.delivered) << r.what;
    }
}

TEST(HidPort, SurePosSioHandsLongDataToTheSinkInPieces)
{
    CHidRig<CPortHidSurePosSio> rig(16, 16);
    ASSERT_TRUE(rig.Open());
    // 16 data bytes and the id byte make a 17-byte report, and the sink block is one larger.
    ASSERT_EQ(rig.port->SinkBlockSize(), 18u);
    // 42 is the count for 40 bytes of data: 40 + 2.
    Bytes feature{0x00, 42, 0x00};
    const Bytes data = Range(0, 40);
    feature.insert(feature.end(), data.begin(), data.end());
    rig.device->featureAnswer = feature;
    rig.device->Push(Report({0x00, 0x10, 0x00}, 17));
    ASSERT_TRUE(WaitUntil([&] { return rig.sinks.Received().size() >= 40; }));
    const auto blocks = rig.sinks.Blocks();
    EXPECT_EQ(rig.sinks.Received(), data);
    // 40 bytes in sink blocks of 18 give 18 + 18 + 4. The feature answer is longer than a block,
    // so the port has to split it.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].size(), 18u);
    EXPECT_EQ(blocks[2].size(), 4u);
}
