#pragma once
// The application object: it waits for the previous instance after a restart, makes the
// single-document template of the document, the frame and the view, and starts with an empty
// document. The frame stays hidden until the sensor search ends.

#include "CFrameServices.h"

#include "platform/CWinApp.h"

class CTormedaApp : public CWinApp
{
public:
    explicit CTormedaApp(const CFrameServices& services);
    ~CTormedaApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The services of the running application; the frame's runtime class is built with them.
    static const CFrameServices& GetServices();
    // Logout, shutdown or a closed terminal close the frame as the user's close does: a running
    // measurement is stored and the settings are saved before the program ends.
    static void OnTerminationSignal(int signo);

private:
    const CFrameServices& m_services;
};
