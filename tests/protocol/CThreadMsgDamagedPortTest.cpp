// The watchdog of a hanging port open: the command file's lines, a port name that cannot become a
// command, and the test open of a port whose open returns in time or hangs (real time).

#include "ComPortTestSupport.h"
#include "TempDir.h"

#include "CStringTable.h"
#include "CThreadMsgDamagedPort.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace
{
// Splits at CR LF and drops the pair, so an empty line in the file stays as an empty string. Text
// after the last CR LF is not returned but fails the expectation below.
std::vector<std::string> Lines(const CString& file)
{
    std::vector<std::string> lines;
    std::string all = file.str();
    size_t start = 0;
    for (size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(all.substr(start, end - start));
    // After the loop start stands just behind the last CR LF, which is the end of the text only if
    // nothing follows it.
    EXPECT_EQ(start, all.size()) << "every line ends in CR LF";
    return lines;
}

bool Exists(const CString& path)
{
    struct stat st;
    return stat(path.GetString(), &st) == 0;
}
} // namespace

TEST(CThreadMsgDamagedPort, CommandFileLinesInOrder)
{
    const std::vector<std::string> expected = {"echo off",
                                               "CLS",
                                               "color 70",
                                               "echo  Attention!",
                                               "echo:",
                                               "echo  The Port { COM5 }",
                                               "echo  is not operable.",
                                               "",
                                               "echo:",
                                               "echo  When it is a USB Port ist, please disconnect it.",
                                               "echo  Otherwise please disable the Port.",
                                               "",
                                               "echo:",
                                               "echo  * ! * Then, and only then the application",
                                               "echo  is to be terminated.",
                                               "",
                                               "echo:",
                                               "echo  If necessary, please use another USB port and",
                                               "echo  restart the applicatin.",
                                               "",
                                               "echo:",
                                               "echo:",
                                               "",
                                               "pause"};
    // The second argument selects the language: 1000 gives the English texts, 0 the German and
    // 2000 the French choice.
    EXPECT_EQ(Lines(CThreadMsgDamagedPort::BuildCommandFile("COM5", 1000)), expected);
    // French shows the English texts; German its own.
    EXPECT_EQ(CThreadMsgDamagedPort::BuildCommandFile("COM5", 2000),
              CThreadMsgDamagedPort::BuildCommandFile("COM5", 1000));
    const std::vector<std::string> german = Lines(CThreadMsgDamagedPort::BuildCommandFile("COM5", 0));
    // The size is asserted first because the next line indexes into the vector.
    ASSERT_EQ(german.size(), expected.size());
    EXPECT_EQ(german[5], "echo  Der Port { COM5 }");

    // The viewer shows the texts and stops at the pause.
    const CString shown =
        CThreadMsgDamagedPort::ViewerText(CThreadMsgDamagedPort::BuildCommandFile("COM5", 1000));
    EXPECT_EQ(shown.Find(" The Port { COM5 }\n"), shown.Find(" The Port"));
    EXPECT_EQ(shown.Find("echo"), -1);
    EXPECT_EQ(shown.Find("pause"), -1);
    // Of the two blanks after echo one belongs to the command and one to the text, so a shown line
    // starts with a blank: blank, ten characters and the line feed make 12.
    EXPECT_EQ(shown.Left(12), " Attention!\n");
}

TEST(CThreadMsgDamagedPort, PortNameNeverBecomesACommand)
{
    // The name holds a line break and the characters &, % and |, which a command interpreter would
    // act on.
    const CString name = "COM9\r\ndel /q x & echo %PATH% | more";
    const std::vector<std::string> lines = Lines(CThreadMsgDamagedPort::BuildCommandFile(name, 1000));
    // Still 24 lines, as with a plain name: the CR LF in the name opened no line of its own.
    ASSERT_EQ(lines.size(), 24u);
    // CR and LF each become a question mark, & and | get a caret in front, and % is doubled.
    EXPECT_EQ(lines[5], "echo  The Port { COM9??del /q x ^& echo %%PATH%% ^| more }");
    const CString shown =
        CThreadMsgDamagedPort::ViewerText(CThreadMsgDamagedPort::BuildCommandFile(name, 1000));
    // The viewer takes carets and doubled percent signs back out, but the two question marks stay
    // because the line break was replaced, not escaped.
    EXPECT_GE(shown.Find(" The Port { COM9??del /q x & echo %PATH% | more }\n"), 0);
}

namespace
{
// Shared by the test and the port's Open; atomic, so it may be read from a different thread than
// the one that set it.
std::atomic<int>& OpenDelayMs()
{
    static std::atomic<int> ms{0};
    return ms;
}

// An open that takes its time, as a damaged adapter's driver does. Halfway past the watchdog's
// delay it looks whether the message file is there, while the open still hangs.
class CSlowPort : public CPort
{
public:
    using CPort::CPort;
    // Matches the factory pointer in CPortDetailsEx, so the code under test creates this port
    // without knowing the class.
    static CPort* Create(CPortMan* owner, bool flag) { return new CSlowPort(owner, flag); }
    bool Open(const CString&, const DCB*, CPortDataSink*, unsigned, CPortEventSink*, unsigned long) override
    {
        const int delay = OpenDelayMs();
        // With a delay of 5000 the port sleeps 3600 ms, looks, then sleeps the other 1400. With
        // 100 it looks after 100 ms and the second sleep is zero.
        const int look = std::min(delay, 3600);
        std::this_thread::sleep_for(std::chrono::milliseconds(look));
        // An unset probe counts as false, so Open also works when no test has installed one.
        seenDuringOpen = probe && probe();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay - look));
        return true;
    }
    bool Close(bool) override { return true; }
    bool SetTimeouts(const COMMTIMEOUTS*) override { return true; }
    bool Write(const unsigned char*, unsigned) override { return false; }
    bool WriteByte(unsigned char) override { return false; }
    // Static because the port object is made through the factory and the test never holds it.
    static inline std::function<bool()> probe;
    static inline bool seenDuringOpen = false;
};

// Offers exactly one port, COM4, whose factory leads to CSlowPort, so no real hardware is needed.
class CSlowSource : public IPortDiscoverySource
{
public:
    void Discover(CPortList& list) override
    {
        auto e = std::make_unique<CPortDetailsEx>();
        e->strPortName = "COM4";
        e->strDescription = "Damaged adapter";
        e->strDevicePath = "slow:4";
        e->pfnFactory = &CSlowPort::Create;
        list.Add(std::move(e));
    }
};
} // namespace

TEST(CThreadMsgDamagedPort, HangingOpenIsReportedFromTheWatchdogThread)
{
    // The first delay ends well before the watchdog acts, the second well after it; everything is
    // built anew for each.
    for (int delay : {100, 5000})
    {
        CTempDir dir;
        CVirtualClock clock;
        CMessageQueue queue(clock);
        CMsgTarget frame(queue);
        CPortList list;
        list.AddSource(std::make_unique<CSlowSource>());
        CPortServices portServices{list, clock, nullptr, {}, {}};
        std::atomic<int> launches{0};
        CString launched;
        // The message file is made of this directory and name plus .cmd. The callback stands in
        // for starting it: it stores the path before raising the counter, so whoever sees the
        // count of 1 can also read the path.
        DamagedPortSettings settings{CString(dir.Path().c_str()), "Tormeda",
                                     [&](const CString& path)
                                     {
                                         launched = path;
                                         ++launches;
                                         return true;
                                     }};
        CRecordingHost host;
        CComPort port(&host, CComPortServices{queue, &portServices, &clock, &settings});
        port.COM_CreatePortManager(frame.GetSafeHwnd());
        const CString file = CString(dir.Path().c_str()) + "/Tormeda.cmd";
        // Delay, flag and probe are static and survive from the round before, so they are set
        // again ahead of the open.
        OpenDelayMs() = delay;
        CSlowPort::seenDuringOpen = false;
        // A longer file left from before is overwritten whole.
        {
            FILE* f = std::fopen(file.GetString(), "wb");
            ASSERT_NE(f, nullptr);
            // These 5000 characters are more than the message needs; if the file were written over
            // without being cut, its size would stay 5000 and the probe would fail.
            std::fputs(std::string(5000, 'x').c_str(), f);
            std::fclose(f);
        }
        // The expected text carries the whole list entry, number and description, and uses
        // language offset 0.
        const size_t expectedSize = static_cast<size_t>(
            CThreadMsgDamagedPort::BuildCommandFile("COM4   Damaged adapter", 0).GetLength());
        // Runs inside the hanging Open and holds only if the file is already complete and was
        // launched exactly once by then.
        CSlowPort::probe = [&]
        {
            struct stat st;
            return stat(file.GetString(), &st) == 0 && static_cast<size_t>(st.st_size) == expectedSize &&
                   launches == 1;
        };

        // The result is that of Open itself, so the long open still succeeds although it was
        // reported as hanging.
        EXPECT_TRUE(port.COM_TestOpenComPort("COM4   Damaged adapter")) << delay;
        EXPECT_EQ(CSlowPort::seenDuringOpen, delay > 3000) << delay;
        EXPECT_EQ(launches.load(), delay > 3000 ? 1 : 0) << delay;
        // Holds for the short delay too, where the watchdog launched nothing: the old file put
        // there above is gone as well.
        EXPECT_FALSE(Exists(file)) << delay; // the cancel removed it
        if (delay > 3000)
        {
            EXPECT_EQ(launched, file);
        }
        // The watchdog object outlives the test open, and its file path can still be asked for.
        ASSERT_NE(port.COM_GetDamagedPortThread(), nullptr);
        EXPECT_EQ(port.COM_GetDamagedPortThread()->FilePath(), file);
        // The probe refers to locals of this round, so it must not stay in the static member after
        // they are gone.
        CSlowPort::probe = nullptr;
    }
}
