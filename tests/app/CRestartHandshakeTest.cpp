#include "app/CRestartHandshake.h"

#include "FakeSystemFacts.h"
#include "TempDir.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// Long enough for a probe that should wait to have passed the lock if it did not.
constexpr int kBlockedMs = 300;
constexpr int kPatienceMs = 10000;

bool AppearsWithin(const std::string& path, int ms)
{
    for (int waited = 0; waited <= ms; waited += 10)
    {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The exit code of a child, or -1 when it has not ended within ms.
int ExitWithin(pid_t pid, int ms)
{
    for (int waited = 0; waited <= ms; waited += 10)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

pid_t SpawnProbe(const char* argument)
{
    std::string path = TORMEDA_RESTART_PROBE, arg = argument;
    char* argv[] = {path.data(), arg.data(), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// Another instance of the program: takes the lock through RestartApplication and holds it until
// told to end, then ends without giving the lock up itself, as a program that exits does.
struct CHolder
{
    int go[2] = {-1, -1};
    pid_t pid = -1;

    CHolder(const std::string& lock, const char* executable)
    {
        if (pipe(go) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            close(go[1]);
            CRestartHandshake* h = new CRestartHandshake(lock.c_str(), executable);
            const bool started = h->RestartApplication();
            char c;
            (void)!read(go[0], &c, 1);
            _exit(started ? 0 : 1);
        }
        close(go[0]);
    }
    int End()
    {
        close(go[1]);
        return ExitWithin(pid, kPatienceMs);
    }
};

struct RestartFixture : ::testing::Test
{
    CTempDir dir;
    std::string lock = dir.File("restart.lock");
    std::string done = dir.File("done");

    void SetUp() override
    {
        setenv("TORMEDA_PROBE_LOCK", lock.c_str(), 1);
        setenv("TORMEDA_PROBE_DONE", done.c_str(), 1);
    }
    bool LockIsFree() const
    {
        const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            close(fd);
        return free;
    }
};
} // namespace

TEST(CRestartHandshake, RestartSwitchIsCaseSensitiveAnywhereOnTheLine)
{
    using V = std::vector<CString>;
    EXPECT_TRUE(CRestartHandshake::IsRestartCommandLine(V{"/opt/tormeda", "--Restart"}));
    EXPECT_TRUE(CRestartHandshake::IsRestartCommandLine(V{"/opt/tormeda", "x--Restarted"}));
    EXPECT_FALSE(CRestartHandshake::IsRestartCommandLine(V{"/opt/tormeda", "--restart"}));
    EXPECT_FALSE(CRestartHandshake::IsRestartCommandLine(V{"/opt/tormeda"}));
    EXPECT_FALSE(CRestartHandshake::IsRestartCommandLine(V{}));
}

// The new instance gets the program's own name and path, so its process and window class are
// named after the program and not after the link it was reached by.
TEST(CRestartHandshake, TheNewInstanceIsStartedByTheProgramsRealPath)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(CRestartHandshake::DefaultExecutable().str(), self);
}

TEST(CRestartHandshake, LockFileLivesInTheRuntimeFolderElseAPrivateFolderOfTheUser)
{
    CFakeSystemFacts facts;
    facts.variables = {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"TMPDIR", "/var/tmp"}};
    EXPECT_EQ(CRestartHandshake::DefaultLockPath(facts), "/run/user/1000/YOUR_RESTART-MUTEX_NAME.lock");

    // Without a runtime folder: a folder of our own in the shared temporary folder, made
    // closed to others, and refused when someone prepared it otherwise.
    struct Row
    {
        const char* what;
        std::function<void(const std::string&)> prepare;
        bool used;
    };
    const Row rows[] = {
        {"made fresh", [](const std::string&) {}, true},
        {"already ours and private", [](const std::string& f) { mkdir(f.c_str(), 0700); }, true},
        {"open to others",
         [](const std::string& f)
         {
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0777);
         },
         false},
        {"another user's",
         [](const std::string& f)
         {
             mkdir(f.c_str(), 0700);
             (void)!chown(f.c_str(), 65534, 65534);
         },
         geteuid() != 0}, // only root can give it away; others see it as theirs
        {"a link to a private folder",
         [](const std::string& f)
         {
             mkdir((f + "-real").c_str(), 0700);
             (void)!symlink((f + "-real").c_str(), f.c_str());
         },
         false},
        {"a plain file", [](const std::string& f) { close(open(f.c_str(), O_CREAT | O_WRONLY, 0600)); },
         false},
    };
    for (const Row& row : rows)
    {
        CTempDir tmp;
        facts.variables = {{"TMPDIR", tmp.Path().c_str()}};
        const std::string folder = tmp.Path() + "/tormeda-" + std::to_string(geteuid());
        row.prepare(folder);
        const CString path = CRestartHandshake::DefaultLockPath(facts);
        if (!row.used)
        {
            EXPECT_TRUE(path.IsEmpty()) << row.what << ": " << path.GetString();
            continue;
        }
        EXPECT_EQ(path, CString((folder + "/YOUR_RESTART-MUTEX_NAME.lock").c_str())) << row.what;
        struct stat st;
        ASSERT_EQ(lstat(folder.c_str(), &st), 0) << row.what;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << row.what;
    }

    // No lock file to be had: no restart, and a waiting start does not wait.
    CRestartHandshake none("", "/bin/true");
    EXPECT_FALSE(none.RestartApplication());
    EXPECT_TRUE(none.WaitForRestartMutex());
    EXPECT_FALSE(none.IsHoldingLock());
}

TEST_F(RestartFixture, WaitWithoutAnotherInstanceReturnsAndHoldsNothing)
{
    CRestartHandshake h(lock.c_str(), "");
    EXPECT_TRUE(h.WaitForRestartMutex());
    EXPECT_FALSE(h.IsHoldingLock());
    EXPECT_TRUE(LockIsFree());
    EXPECT_FALSE(h.ReleaseRestartMutex());
}

TEST_F(RestartFixture, RestartedProgramWaitsUntilTheOldInstanceEnds)
{
    CHolder old(lock, TORMEDA_RESTART_PROBE);
    ASSERT_GT(old.pid, 0);
    // The new instance started by RestartApplication does not inherit the lock: it waits.
    EXPECT_FALSE(AppearsWithin(done, kBlockedMs));
    EXPECT_EQ(old.End(), 0); // RestartApplication reported the start
    EXPECT_TRUE(AppearsWithin(done, kPatienceMs));
    EXPECT_TRUE(LockIsFree());
}

TEST_F(RestartFixture, OnlyTheExactSwitchWaits)
{
    CRestartHandshake holder(lock.c_str(), "/bin/true");
    ASSERT_TRUE(holder.RestartApplication());
    EXPECT_TRUE(holder.IsHoldingLock());

    const pid_t lower = SpawnProbe("--restart");
    EXPECT_EQ(ExitWithin(lower, kPatienceMs), 0);
    EXPECT_TRUE(std::filesystem::remove(done));

    const pid_t exact = SpawnProbe("--Restart");
    EXPECT_FALSE(AppearsWithin(done, kBlockedMs));
    EXPECT_TRUE(holder.ReleaseRestartMutex());
    EXPECT_EQ(ExitWithin(exact, kPatienceMs), 0);
    EXPECT_TRUE(std::filesystem::exists(done));
}

TEST_F(RestartFixture, RestartWhileAnotherRestartsWaitsAndStartsNothing)
{
    CHolder other(lock, "/bin/true");
    ASSERT_GT(other.pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let it take the lock
    const pid_t second = fork();
    if (second == 0)
    {
        close(other.go[1]); // only the test may tell the other instance to end
        CRestartHandshake* h = new CRestartHandshake(lock.c_str(), TORMEDA_RESTART_PROBE);
        _exit(h->RestartApplication() ? 0 : 1);
    }
    EXPECT_EQ(ExitWithin(second, kBlockedMs), -1); // still waiting
    EXPECT_EQ(other.End(), 0);
    EXPECT_EQ(ExitWithin(second, kPatienceMs), 1); // false: no new instance
    EXPECT_FALSE(AppearsWithin(done, kBlockedMs));
}

TEST_F(RestartFixture, AMissingExecutableIsNotReportedAsStarted)
{
    CRestartHandshake h(lock.c_str(), dir.File("no-such-program").c_str());
    EXPECT_FALSE(h.RestartApplication());
    EXPECT_TRUE(h.ReleaseRestartMutex());
}
