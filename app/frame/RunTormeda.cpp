#include "RunTormeda.h"

#include "CProgramServices.h"
#include "CTormedaApp.h"

#include "platform/CTerminationSignals.h"

#include <QApplication>

int RunTormeda(const std::vector<CString>& args, const CProgramRun& run)
{
    CProgramServices program(run.pPrompt, args);
    CTormedaApp app(program.Services());
    int code = 1;
    if (app.InitInstance())
    {
        CTerminationSignals terminationSignals(&CTormedaApp::OnTerminationSignal);
        if (run.started)
            run.started(program, app);
        code = QApplication::exec();
    }
    const int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
