// The program: Qt's application, then the program's own run until its message loop ends.
#include "app/frame/RunTormeda.h"

#include "platform/CLocale.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    // Qt has just set the C library's numbers to the user's locale.
    ForceCNumericLocale();
    std::vector<CString> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    return RunTormeda(args);
}
