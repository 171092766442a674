// The program: builds the services once, hands them to the application and runs the event loop.
#include "app/CRestartHandshake.h"
#include "app/frame/CTormedaApp.h"

#include "platform/CClock.h"
#include "platform/CMessageQueue.h"
#include "platform/CPerfCounter.h"
#include "platform/CQtMessagePump.h"
#include "platform/CQtPromptService.h"
#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"
#include "platform/CSystemFacts.h"
#include "ports/CComNumberStore.h"
#include "ports/CDeviceChangeHandler.h"
#include "ports/CPortList.h"
#include "ports/CPortServices.h"
#include "ports/CSerialDiscovery.h"
#include "ports/CUsbDiscovery.h"
#include "protocol/CThreadMsgDamagedPort.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <unistd.h>

namespace
{
// The desktop's monitors as Qt has them, the primary one first.
class CQtScreens : public IScreens
{
public:
    std::vector<CMonitorInfo> Monitors() const override
    {
        std::vector<CMonitorInfo> out;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* s : QGuiApplication::screens())
        {
            CMonitorInfo m;
            const QRect g = s->geometry();
            const QRect a = s->availableGeometry();
            m.rect = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
            m.workArea = CRect(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
            m.primary = s == primary;
            if (m.primary)
                out.insert(out.begin(), m);
            else
                out.push_back(m);
        }
        return out;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    std::vector<CString> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);

    CSystemClock& clock = CSystemClock::Instance();
    CMessageQueue queue(clock);
    CWnd::SetQueue(&queue);
    CQtMessagePump pump(queue);

    CQtPromptService prompt;
    CSettingsStore store("Varnholt", "TORMEDA", &prompt);
    CQtScreens screens;
    CSystemFacts& facts = CSystemFacts::Instance();
    CSystemPerfCounter perfCounter;

    // Every place a port can be found: the serial ttys, the extra devices, the HID and bulk USB
    // adapters.
    CComNumberStore numbers(&store);
    CPortList portList;
    portList.AddSource(std::make_unique<CUdevSerialSource>(numbers));
    portList.AddSource(std::make_unique<CExtraPortsSource>(numbers));
    portList.AddSource(std::make_unique<CHidDiscoverySource>());
    portList.AddSource(std::make_unique<CBulkDiscoverySource>());
    CPortServices portServices{portList, clock, nullptr, {}, {}, 64};
    UseSystemDeviceChanges(portServices);

    DamagedPortSettings damaged;
    CRestartHandshake restart(CRestartHandshake::DefaultLockPath(facts),
                              CRestartHandshake::DefaultExecutable());

    CFrameServices services{store, prompt, screens, facts, perfCounter, queue, portServices};
    services.pSleeper = &clock;
    services.pDamagedPort = &damaged;
    services.pRestart = &restart;
    services.args = args;
    services.exitProcess = [&store](int code)
    {
        store.Flush();
        std::fflush(nullptr);
        _exit(code);
    };

    CTormedaApp app(services);
    int code = 1;
    if (app.InitInstance())
        code = qtApp.exec();
    const int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
