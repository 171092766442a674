/*
 * Builds the services that the application runs on and gathers them in one CFrameServices. The
 * order matters: a restarted instance waits for the old one before the settings store opens, the
 * port numbers then come from that store, and the port sources use those numbers. The
 * CFrameServices object and the exit handler refer to members of this object, so it has to outlive
 * the application.
 */
#include "CProgramServices.h"

#include "app/CRestartHandshake.h"
#include "platform/CClock.h"
#include "platform/CQtPromptService.h"
#include "platform/CSystemFacts.h"
#include "platform/CWnd.h"
#include "ports/CDeviceChangeHandler.h"
#include "ports/CSerialDiscovery.h"
#include "ports/CUsbDiscovery.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <unistd.h>

std::vector<CMonitorInfo> CQtScreens::Monitors() const
{
    std::vector<CMonitorInfo> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens())
    {
        CMonitorInfo m;
        const QRect g = s->geometry();
        const QRect a = s->availableGeometry();
        // CRect takes the right and bottom edges as exclusive, while QRect::right() is one less:
        // for left 0 and width 1920 it gives 1919, the sum here 1920.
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

namespace
{
// Fills own only when no prompt was given. That pointer must be declared before the m_prompt
// reference in the class, or its own initialisation would come after this assignment and lose the
// object.
IPromptService& PromptOr(IPromptService* given, std::unique_ptr<IPromptService>& own)
{
    if (given)
        return *given;
    own = std::make_unique<CQtPromptService>();
    return *own;
}

// A start by Reset Views waits here until the old instance has ended.
bool WaitForOldInstance(const std::vector<CString>& args)
{
    // An ordinary start returns at once and creates no handshake.
    if (!CRestartHandshake::IsRestartCommandLine(args))
        return true;
    CRestartHandshake restart(CRestartHandshake::DefaultLockPath(CSystemFacts::Instance()),
                              CRestartHandshake::DefaultExecutable());
    return restart.WaitForRestartMutex();
}
} // namespace

// Members are initialised in the order of their declaration in the class, not of this list, so
// moving a declaration there can break the dependencies between them.
CProgramServices::CProgramServices(IPromptService* prompt, std::vector<CString> args)
    : m_queue(CSystemClock::Instance()), m_pump(m_queue), m_prompt(PromptOr(prompt, m_pOwnPrompt)),
      m_bOldInstanceEnded(WaitForOldInstance(args)), m_store("Varnholt", "TORMEDA", &m_prompt),
      m_numbers(&m_store), m_portServices{m_portList, CSystemClock::Instance(), nullptr, {}, {}}
{
    CWnd::SetQueue(&m_queue);
    // Every place a port can be found: the serial ttys, the extra devices, the HID and bulk USB
    // adapters.
    m_portList.AddSource(std::make_unique<CUdevSerialSource>(m_numbers));
    m_portList.AddSource(std::make_unique<CExtraPortsSource>(m_numbers));
    m_portList.AddSource(std::make_unique<CHidDiscoverySource>());
    m_portList.AddSource(std::make_unique<CBulkDiscoverySource>());
    UseSystemDeviceChanges(m_portServices);

    const ISystemFacts& facts = CSystemFacts::Instance();
    m_pRestart = std::make_unique<CRestartHandshake>(CRestartHandshake::DefaultLockPath(facts),
                                                     CRestartHandshake::DefaultExecutable());
    m_pServices = std::make_unique<CFrameServices>(
        CFrameServices{m_store, m_prompt, m_screens, facts, m_perfCounter, m_queue, m_portServices});
    m_pServices->pSleeper = &CSystemClock::Instance();
    m_pServices->pDamagedPort = &m_damaged;
    m_pServices->pRestart = m_pRestart.get();
    // Moved last, since the wait for the old instance has already read the arguments.
    m_pServices->args = std::move(args);
    CSettingsStore* store = &m_store;
    // The repair of a damaged layout ends the process at once: nothing may save over it.
    m_pServices->exitProcess = [store](int code)
    {
        // _exit runs no destructors and leaves stdio buffers unwritten, so the store and the open
        // streams are flushed by hand first.
        store->Flush();
        std::fflush(nullptr);
        _exit(code);
    };
}

CProgramServices::~CProgramServices()
{
    // Clears the shared queue pointer only if it still refers to this object's queue, so one
    // installed later by another owner stays in place.
    if (&CWnd::Queue() == &m_queue)
        CWnd::SetQueue(nullptr);
}
