// The program: Qt's application, then the program's own run until its message loop ends.
#include "app/frame/RunTormeda.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The run puts the C library's numbers back into the C locale that Qt's application left in
    // the user's.
    QApplication qtApp(argc, argv);
    std::vector<CString> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    return RunTormeda(args);
}
