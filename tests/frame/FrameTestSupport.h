#pragma once
// The services of a frame under test: a settings file in a temporary folder, a made-up machine
// and monitor, a recording prompt service and an empty port list; the application and its frame
// start as the program starts them.

#include "GuiFixture.h"
#include "TempDir.h"
#include "app/FakeSystemFacts.h"

#include "app/frame/CMainFrame.h"
#include "app/frame/CStandInPages.h"
#include "app/frame/CTormedaApp.h"
#include "app/frame/CTormedaView.h"
#include "platform/CPerfCounter.h"
#include "platform/CPrompt.h"
#include "platform/CScreens.h"
#include "platform/CSettingsStore.h"
#include "ports/CPortList.h"
#include "ports/CPortServices.h"
#include "protocol/CThreadMsgDamagedPort.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <optional>

class CFrameHarness
{
public:
    CFrameHarness(CMessageQueue& queue, ISleeper& sleeper, const std::string& folder)
        : m_folder(folder), store(CString((folder + "/TORMEDA.conf").c_str()), &prompt),
          screens({{CRect(0, 0, 1920, 1080), CRect(0, 0, 1920, 1040), true}}),
          portServices{portList, sleeper, nullptr, {}, {}}, damaged{CString(folder.c_str()), "Tormeda",
                                                                        [](const CString&) { return true; }},
          services{store, prompt, screens, facts, perfCounter, queue, portServices}
    {
        facts.variables["HOME"] = folder;
        facts.variables["XDG_DATA_HOME"] = folder + "/data";
        facts.variables["LANG"] = "en_US.UTF-8";
        facts.documents = CString((folder + "/docs").c_str());
        services.pSleeper = &sleeper;
        services.pDamagedPort = &damaged;
        services.exitProcess = [this](int code) { exitCodes.push_back(code); };
    }

    // Builds the application and its frame; the registrations are posted, not yet handled.
    CMainFrame* Start()
    {
        app.emplace(services);
        if (!app->InitInstance())
            return nullptr;
        return dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    }
    CMainFrame* Frame() const { return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr; }
    // Closes the frame as the program ends: the settings are saved as its window goes.
    void Stop()
    {
        if (CMainFrame* frame = Frame())
            frame->DestroyWindow();
        if (app)
            app->ExitInstance();
        app.reset();
        // The main window's end asked the program's loop to quit. No loop runs here, so the
        // request would stay pending and end the next modal loop of this process at once: one
        // turn of the application's own loop takes it.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    std::string m_folder;
    CRecordingPromptService prompt;
    CSettingsStore store;
    CStaticScreens screens;
    CFakeSystemFacts facts;
    CSystemPerfCounter perfCounter;
    CPortList portList;
    CPortServices portServices;
    DamagedPortSettings damaged;
    CFrameServices services;
    std::vector<int> exitCodes;
    std::optional<CTormedaApp> app;
};
