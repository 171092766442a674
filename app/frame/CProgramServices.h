#pragma once
// Everything the program builds once before the application starts: the message queue and its
// pump, the prompt service, the settings store "Varnholt"/"TORMEDA", the clock, the screens, the
// machine's facts and the port list with every discovery source and the system's device changes.
// main builds it; the end-to-end test builds the same.

#include "CFrameServices.h"

#include "platform/CMessageQueue.h"
#include "platform/CPerfCounter.h"
#include "platform/CQtMessagePump.h"
#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"
#include "ports/CComNumberStore.h"
#include "ports/CPortList.h"
#include "ports/CPortServices.h"
#include "protocol/CThreadMsgDamagedPort.h"

#include <memory>

class CRestartHandshake;

// The desktop's monitors as Qt has them, the primary one first.
class CQtScreens : public IScreens
{
public:
    std::vector<CMonitorInfo> Monitors() const override;
};

class CProgramServices
{
public:
    // prompt: null for Qt's message boxes. args: the command line.
    CProgramServices(IPromptService* prompt, std::vector<CString> args);
    ~CProgramServices();
    CProgramServices(const CProgramServices&) = delete;
    CProgramServices& operator=(const CProgramServices&) = delete;

    CFrameServices& Services() { return *m_pServices; }
    CMessageQueue& Queue() { return m_queue; }
    CSettingsStore& Store() { return m_store; }
    CPortList& PortList() { return m_portList; }
    CPortServices& PortServices() { return m_portServices; }

private:
    CMessageQueue m_queue;
    CQtMessagePump m_pump;
    std::unique_ptr<IPromptService> m_pOwnPrompt;
    IPromptService& m_prompt;
    // Before the store: a restarted instance reads the settings only once the old one saved them.
    bool m_bOldInstanceEnded;
    CSettingsStore m_store;
    CQtScreens m_screens;
    CSystemPerfCounter m_perfCounter;
    CComNumberStore m_numbers;
    CPortList m_portList;
    CPortServices m_portServices;
    DamagedPortSettings m_damaged;
    std::unique_ptr<CRestartHandshake> m_pRestart;
    std::unique_ptr<CFrameServices> m_pServices;
};
