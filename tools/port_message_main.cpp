// tormeda-port-message FILE: shows the message that the port watchdog wrote when a port open
// hangs. In a terminal it prints the message on a light background and waits for a key; with
// --window it shows the message in a message box. The file is read, never run.

#include "CThreadMsgDamagedPort.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{
void WaitForKey()
{
    std::printf("Press any key to continue . . . ");
    std::fflush(stdout);
    termios saved = {};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty)
    {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char c = 0;
    if (read(STDIN_FILENO, &c, 1) < 0)
        c = 0;
    if (tty)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    const bool window = argc == 3 && std::string(argv[1]) == "--window";
    if (argc != 2 && !window)
    {
        std::fprintf(stderr, "usage: tormeda-port-message [--window] FILE\n");
        return 2;
    }
    std::ifstream in(argv[argc - 1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "tormeda-port-message: cannot read %s\n", argv[argc - 1]);
        return 1;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const CString text =
        CThreadMsgDamagedPort::ViewerText(CString(content.data(), static_cast<int>(content.size())));
    if (window)
    {
        QApplication app(argc, argv);
        QMessageBox box(QMessageBox::Warning, "Tormeda", text.ToQString(), QMessageBox::Ok);
        box.exec();
        return 0;
    }
    // Dark text on a light background, as the message always looked.
    std::printf("\033[47;30m\033[2J\033[H%s", text.GetString());
    WaitForKey();
    std::printf("\033[0m");
    return 0;
}
