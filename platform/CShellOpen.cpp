/*
 * Starts an executable regular file as a process and passes everything else to the desktop; the
 * result tells only whether the start succeeded, not how the program ends.
 */
#include "CShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

bool ShellOpen(const CString& path)
{
    if (path.IsEmpty())
        return false;
    const std::string file = path.GetString();
    struct stat st
    {
    };
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
    {
        // posix_spawn expects a mutable argv closed by a null pointer; file outlives the call.
        char* argv[] = {const_cast<char*>(file.c_str()), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ) != 0)
            return false;
        // Reaped in the background, so that no zombie remains.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}
