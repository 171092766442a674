// The other process of the lending test: it asks for a port on the test's channel, opens it
// when it has been granted, tells the test through the port that it holds it, waits for the
// test's go-ahead on the port, and gives the port back by closing it.
//
// Arguments: channel name, channel base folder, the extra ports text, the port name.
// Exit code 0 when every step went through; the step that failed otherwise.

#include "PortTestSupport.h"

#include "ports/CDeviceChangeHandler.h"
#include "ports/CInterProcChannel.h"
#include "ports/CInterProcCommPortBorrow.h"

#include <csignal>

namespace
{
class CNoDevices : public IDeviceMonitor
{
public:
    int Fd() const override { return -1; }
    CDeviceReceive Receive(CDeviceEvent&) override { return CDeviceReceive::None; }
    std::vector<CDeviceEvent> Enumerate() override { return {}; }
};

struct CGoAhead
{
    CEvent seen{true, false};
    bool Take(unsigned char* p, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            if (p[i] == 'G')
                seen.Set();
        return true;
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 10;
    // However the test goes, this process does not outlive it by much.
    alarm(20);
    const CString channelName = argv[1];
    const std::string extra = argv[3];
    const CString port = argv[4];
    auto channel = std::make_shared<const CInterProcChannel>(channelName, CString(argv[2]));

    CComNumberStore numbers(nullptr);
    CPortList list;
    list.AddSource(std::make_unique<CExtraPortsSource>(numbers, [&] { return CString(extra); }));
    CCountingSleeper sleeper;
    CMessageQueue queue(CSystemClock::Instance());
    CMsgTarget owner(queue);
    CInterProcCommPortBorrow* lending = nullptr;
    CPortServices services{list, sleeper, nullptr, {}, {}};
    services.makeDeviceChangeHandler = CDeviceChangeHandler::Maker(
        CDeviceChangeSetup{[] { return std::make_unique<CNoDevices>(); }, channel});
    services.makeLending = [&](CPortMan*)
    {
        auto p = std::make_unique<CInterProcCommPortBorrow>(channel);
        lending = p.get();
        return p;
    };
    CPortManGui man(owner.GetSafeHwnd(), WM_PORT_EVENT, WM_PORT_DATA_RECEIVED, true, false, services);
    SetProtocolSettings(man, 115200);
    if (!lending || !lending->Window() || !man.SelectPort(port, false, false))
        return 1;

    // The asker's side, which the program itself never plays.
    lending->WriteName(port);
    if (channel->Broadcast("Query_" + channelName, reinterpret_cast<WPARAM>(lending->Window()), 77) < 1)
        return 2;
    if (!lending->ReplyEvent().Wait(5000) || lending->BorrowedName() != port)
        return 3;

    CGoAhead go;
    TSpecificPortFunctor2<CGoAhead, bool, unsigned char*, unsigned int> sink(&go, &CGoAhead::Take);
    if (!man.Open(port, &sink))
        return 4;
    if (!man.WriteString("B"))
        return 5;
    if (!go.seen.Wait(5000))
        return 6;
    man.Close(false);
    return lending->BorrowedName().IsEmpty() ? 0 : 7;
}
