#include "CTormedaApp.h"

#include "CMainFrame.h"
#include "CTormedaDoc.h"
#include "CTormedaView.h"

#include "app/CRestartHandshake.h"
#include "ui/CXListCtrl.h"

#include <QCoreApplication>
#include <cstdlib>

namespace
{
const CFrameServices* s_pServices = nullptr;
}

CTormedaApp::CTormedaApp(const CFrameServices& services) : CWinApp("TORMEDA"), m_services(services)
{
    s_pServices = &services;
    m_nCmdShow = SW_HIDE;
}

CTormedaApp::~CTormedaApp()
{
    if (s_pServices == &m_services)
        s_pServices = nullptr;
}

const CFrameServices& CTormedaApp::GetServices()
{
    if (!s_pServices)
        std::abort(); // the frame is made only by a running application
    return *s_pServices;
}

void CTormedaApp::OnTerminationSignal(int)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->OnTerminationSignal();
    else if (CWnd* wnd = AfxGetMainWnd())
        wnd->PostMessage(WM_CLOSE);
    else
        QCoreApplication::quit();
}

BOOL CTormedaApp::InitInstance()
{
    if (m_services.pRestart && CRestartHandshake::IsRestartCommandLine(m_services.args))
        m_services.pRestart->WaitForRestartMutex();
    // The cell-record list's messages exist before any page is built.
    XListRegisterMessages();
    // The settings store already sits below "Varnholt"/"TORMEDA"; main opened it so.
    AddDocTemplate(new CSingleDocTemplate(128, RuntimeClassOf<CTormedaDoc>("CTormedaDoc"),
                                          RuntimeClassOf<CMainFrame>("CMainFrame"),
                                          RuntimeClassOf<CTormedaView>("CTormedaView")));
    if (!OnFileNew())
        return FALSE;
    // The owner-drawn menu with the tree's images takes the template's place.
    if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd))
        if (HMENU menu = frame->LoadMenuImages())
            frame->SetMenu(menu);
    return TRUE;
}

int CTormedaApp::ExitInstance()
{
    const int code = CWinApp::ExitInstance();
    if (m_services.pRestart)
        m_services.pRestart->ReleaseRestartMutex();
    return code;
}
