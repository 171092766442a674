#pragma once
// A real X server for the tests that need one (a clipboard owned by another program, a window
// manager that stacks and frames the windows): Xvfb on a display number it picks itself, so tests
// running at once never meet, and the programs started beside it, which all end with the test
// however it ends. Call before the test makes its QApplication.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The program's full path from PATH; empty when it is not installed.
inline std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();)
    {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// Starts a program that the kernel ends when this process ends, a crash included. stdinFd, when
// not -1, becomes its standard input; keepFd stays open in it.
inline pid_t SpawnTied(const std::string& program, std::vector<std::string> args, int stdinFd = -1,
                       int keepFd = -1)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(127);
    if (stdinFd >= 0)
        dup2(stdinFd, STDIN_FILENO);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd)
            close(fd);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Xvfb on a display number it picks itself (so tests running at once never meet), for this
// process; the X11 platform then takes it.
inline std::string StartXvfb(const char* screen = "640x480x24")
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty())
        return "Xvfb is not installed (scripts/install-deps.sh installs it)";
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = SpawnTied(
        xvfb, {"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", screen}, -1, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return {};
}

// The output of a command line, read whole.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* f = popen(command.c_str(), "r"))
    {
        char buf[4096];
        size_t n = 0;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        pclose(f);
    }
    return out;
}

// openbox on the display StartXvfb set; returns once it manages the screen (it names itself on
// the root window), or why not, also when xprop or xdotool, which read and click it, are missing.
inline std::string StartOpenbox()
{
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty())
        return "openbox is not installed (scripts/install-deps.sh installs it)";
    for (const char* tool : {"xprop", "xdotool"})
        if (FindProgram(tool).empty())
            return std::string(tool) + " is not installed (scripts/install-deps.sh installs it)";
    if (SpawnTied(openbox, {"--sm-disable"}) <= 0)
        return "openbox did not start";
    for (int i = 0; i < 200; ++i)
    {
        if (CommandOutput("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
            std::string::npos)
            return {};
        usleep(50000);
    }
    return "openbox did not take the screen";
}

// The managed windows from bottom to top, as the window manager stacks them.
inline std::vector<unsigned long> StackingOrder()
{
    std::vector<unsigned long> ids;
    const std::string out = CommandOutput("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
    for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
        ids.push_back(std::strtoul(out.c_str() + at, nullptr, 16));
    return ids;
}
