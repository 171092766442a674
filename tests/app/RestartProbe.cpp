// A stand-in for the program in the restart tests: started with "--Restart" it waits for the
// restart lock, then leaves a file to say it went on.

#include "app/CRestartHandshake.h"

#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv)
{
    const char* lock = std::getenv("TORMEDA_PROBE_LOCK");
    const char* done = std::getenv("TORMEDA_PROBE_DONE");
    if (!lock || !done)
        return 2;
    const std::vector<CString> args(argv, argv + argc);
    if (CRestartHandshake::IsRestartCommandLine(args))
        CRestartHandshake(lock, "").WaitForRestartMutex();
    std::ofstream(done) << "went on";
    return 0;
}
