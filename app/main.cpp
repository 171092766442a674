// The program: builds the services once, hands them to the application and runs the event loop.
#include "app/frame/CProgramServices.h"
#include "app/frame/CTormedaApp.h"
#include "platform/CTerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    std::vector<CString> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    CProgramServices program(nullptr, args);
    CTormedaApp app(program.Services());
    int code = 1;
    if (app.InitInstance())
    {
        CTerminationSignals terminationSignals(&CTormedaApp::OnTerminationSignal);
        code = qtApp.exec();
    }
    const int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
