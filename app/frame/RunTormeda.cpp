#include "RunTormeda.h"

#include "CProgramServices.h"
#include "CTormedaApp.h"

#include "platform/CLocale.h"
#include "platform/CTerminationSignals.h"

#include <QApplication>

int RunTormeda(const std::vector<CString>& args, const CProgramRun& run)
{
    // Qt's application object has put the C library into the user's locale; the program's
    // numbers are written and read in the C locale whatever that is.
    ForceCNumericLocale();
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
