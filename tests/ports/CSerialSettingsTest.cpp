// The settings a port puts on the device, read back with TCGETS2 on the pseudo-terminal, the
// flow-control modes, and the baud fix table.

#include "PortTestSupport.h"

#include "ports/CFakeBaud2.h"

#include "platform/CSettingsStore.h"

#include "TempDir.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace
{
// Opens the slave a second time while the port still holds it. Termios settings belong to the
// terminal and not to one descriptor, so this sees what the port set. The checks here do not stop
// the test, so after a failed open the caller gets an all-zero struct.
struct termios2 ReadBack(const std::string& path)
{
    struct termios2 t
    {
    };
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0);
    close(fd);
    return t;
}
} // namespace

TEST(SerialSettings, OpenPutsRawRateAnd8N1OnTheDevice)
{
    // 44444 has no speed constant of its own, so it can reach the device only as a plain number.
    for (DWORD rate : {115200u, 44444u})
    {
        SCOPED_TRACE(rate);
        CPty pty;
        CPortTestWorld world(pty.SlavePath() + "=Sim");
        auto man = world.MakeManager();
        SetProtocolSettings(*man, rate);
        ASSERT_TRUE(man->Open("COM1"));

        const struct termios2 t = ReadBack(pty.SlavePath());
        EXPECT_EQ(t.c_ospeed, rate);
        // BOTHER says that the rate stands in c_ospeed. It is expected for 115200 too, although
        // that rate has a constant.
        EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        // These would alter or swallow binary data: ICRNL turns 0x0D into 0x0A, and IXON takes
        // 0x11 and 0x13 out of the stream.
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_cc[VMIN], 0);
    }
}

TEST(SerialSettings, HandshakeParityAndStopBitsReachTheDevice)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 9600);
    man->m_sDcb.ByteSize = 7;
    man->m_sDcb.Parity = EVENPARITY;
    man->m_sDcb.StopBits = TWOSTOPBITS;
    man->SetFlowControl(2);
    ASSERT_TRUE(man->Open("COM1"));
    // A pseudo-terminal always keeps eight bits without parity; stop bits and handshake it keeps.
    struct termios2 t = ReadBack(pty.SlavePath());
    EXPECT_EQ(t.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));

    man->SetFlowControl(1);
    // COM1 is already open here, and the second read back must show the new mode on the device.
    ASSERT_TRUE(man->SelectPort("COM1", true, true));
    t = ReadBack(pty.SlavePath());
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x13);
    // Going from mode 2 to mode 1 must also take the old hardware handshake off.
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
}

TEST(SerialSettings, SettingsTheLineCannotTakeFailTheOpen)
{
    CPty pty;
    CPortTestWorld world(pty.SlavePath());
    auto man = world.MakeManager();
    SetProtocolSettings(*man, 9600);
    // Termios can express character sizes of 5 to 8 bits only.
    man->m_sDcb.ByteSize = 9;
    EXPECT_FALSE(man->Open("COM1"));
    EXPECT_EQ(man->GetStatusText(), "Bad Config");
    // Nothing stays open: a correct open right after succeeds.
    man->m_sDcb.ByteSize = 8;
    EXPECT_TRUE(man->Open("COM1"));
}

TEST(CDcb, FlowControlModesSetTheFlagWord)
{
    const struct
    {
        int mode;
        // Starting from 0x2012, mode 1 sets the two XON/XOFF bits 0x300, mode 2 adds the CTS bit
        // 0x04, and mode 3 adds the DSR bit 0x08 and moves DTR from 0x10 to 0x20. Modes 4 and 7
        // leave the word as it was; 4 differs by raising the manual flags.
        DWORD flags;
        int manual;
    } rows[] = {{0, 0x1012, 0}, {1, 0x1312, 0}, {2, 0x2016, 0},
                {3, 0x102A, 0}, {4, 0x2012, 1}, {7, 0x2012, 0}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.mode);
        CDcb dcb;
        ASSERT_EQ(dcb.m_sDcb.Flags, 0x2012u);
        dcb.SetFlowControl(r.mode);
        EXPECT_EQ(dcb.m_sDcb.Flags, r.flags);
        EXPECT_EQ(dcb.m_iManualRts, r.manual);
        EXPECT_EQ(dcb.m_iManualDtr, r.manual);
    }
    // Mode 4 keeps whatever line controls were there; other bits survive every mode.
    CDcb dcb;
    dcb.SetFlowControl(3);
    dcb.m_sDcb.Set(DCB_DSR_SENSITIVITY, 1);
    dcb.SetFlowControl(4);
    // Mode 3 with DSR sensitivity gives 0x106A. Mode 4 then clears only the DSR output bit 0x08,
    // which leaves 0x1062.
    EXPECT_EQ(dcb.m_sDcb.Flags, 0x1062u);
}

TEST(CFakeBaud2, MapsRequestedRatesAndSavesTheTable)
{
    CFakeBaud2 e;
    e.m_bIdentity = 0;
    e.m_dFactor = 1.5;
    // The actual rate comes first, the requested rate second.
    e.m_aPairs[0] = {250000, 230400};
    CFakeBaud2::SetEntry("COM3", e);
    EXPECT_EQ(CFakeBaud2::FixBaud("COM3", 230400), 250000u);
    // No pair lists 115200, so the factor applies: 115200 * 1.5 = 172800.
    EXPECT_EQ(CFakeBaud2::FixBaud("COM3", 115200), 172800u);
    EXPECT_EQ(CFakeBaud2::FixBaud("COM99", 115200), 115200u); // unknown: identity

    // A first pair with actual rate 0 ends the scan; identity ignores everything.
    CFakeBaud2 stop = e;
    stop.m_aPairs[0] = {0, 230400};
    stop.m_aPairs[1] = {250000, 230400};
    // The second pair would give 250000 but is not reached, so the factor gives 230400 * 1.5.
    EXPECT_EQ(stop.Map(230400), 345600u);
    CFakeBaud2 identity = e;
    identity.m_bIdentity = 1;
    EXPECT_EQ(identity.Map(230400), 230400u);
    EXPECT_EQ(CFakeBaud2().ToText(), "");

    CTempDir dir;
    CSettingsStore store(CString(dir.File("t.conf")));
    // Leftovers of a longer, older table: saving must lower the count and remove Special2.
    store.WriteInt("SpecialBaudrates", "NumEntries", 3);
    store.WriteString("SpecialBaudrates", "Special2", "old");
    CFakeBaud2::SaveAll(store);
    // After the name come the identity flag, the factor, a 4 and four pairs, the unused ones as
    // zeros.
    EXPECT_EQ(store.GetString("SpecialBaudrates", "Special0"), "COM3,0,1.5,4,250000,230400,0,0,0,0,0,0");
    EXPECT_EQ(store.GetInt("SpecialBaudrates", "NumEntries", 0), 1);
    EXPECT_FALSE(store.HasValue("SpecialBaudrates", "Special2"));
    // The table is static and outlives this test, so COM3 goes back to a default entry.
    CFakeBaud2::SetEntry("COM3", CFakeBaud2());
}
