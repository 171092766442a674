// A user who does anything in any order (see SequenceDriver.h): the kept sequences, each played
// on the whole program; and, when asked for, random sequences for a given time.
#include "SequenceDriver.h"

#include <ctime>

using namespace e2e;

namespace
{
const std::string kKeptList = std::string(TORMEDA_SOURCE_DIR) + "/tests/e2e/sequences.txt";

std::string PrintSteps(const std::vector<std::string>& steps)
{
    return JoinSteps(steps);
}
} // namespace

// The player in its own process: the steps come in TORMEDA_SEQUENCE.
TEST(SequenceChild, PlaysTheStepsItIsGiven)
{
    const char* steps = getenv("TORMEDA_SEQUENCE");
    if (!steps)
    {
        GTEST_SKIP() << "played by the sequence tests only";
    }
    CSequencePlayer player(SplitSteps(steps));
    const std::string failure = player.Play();
    EXPECT_EQ(failure, "");
}

// The stall invariant judges the GUI thread from the moment the program is ready for the user:
// the first showing of the frame, however long a loaded machine makes it, is start-up; a step
// that holds the thread fails, and so does one on a program that never got ready (no sensor).
TEST(SequenceStall, JudgesTheGuiThreadFromReadinessOn)
{
    const std::string hold = std::to_string(StallLimitMs() * 3);
    struct Case
    {
        const char* name;
        bool holdFirstPaint;
        std::string steps;
        bool fails;
        size_t step;
    };
    const Case cases[] = {
        {"the frame's first paint held", true, "wait=400", false, 0},
        {"a step held after readiness", false, "wait=200 hold=" + hold, true, 1},
        {"a step held without a sensor after a restart", false, "silent=1 close hold=" + hold, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.holdFirstPaint)
            setenv("TORMEDA_SEQUENCE_HOLD_FIRST_PAINT_MS", hold.c_str(), 1);
        const std::vector<std::string> steps = SplitSteps(c.steps);
        const CSequenceOutcome outcome = PlayInChild(steps, SequenceTimeoutMs(steps.size()));
        unsetenv("TORMEDA_SEQUENCE_HOLD_FIRST_PAINT_MS");
        EXPECT_EQ(outcome.failed, c.fails) << outcome.message;
        if (c.fails)
        {
            EXPECT_EQ(outcome.invariant, "stall") << outcome.message;
            EXPECT_EQ(outcome.step, c.step) << outcome.message;
        }
    }
}

// A step that finds its button greyed on a page that says it is ready fails, rather than being
// skipped; a greyed page that no step needs passes.
TEST(SequenceReady, AGreyedButtonFailsTheStepThatNeedsIt)
{
    struct Case
    {
        const char* steps;
        bool fails;
    };
    const Case cases[] = {
        {"grey plain-start", true},
        {"grey start", true},
        {"grey single", true},
        {"grey wait=200", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.steps);
        const std::vector<std::string> steps = SplitSteps(c.steps);
        const CSequenceOutcome outcome = PlayInChild(steps, SequenceTimeoutMs(steps.size()));
        EXPECT_EQ(outcome.failed, c.fails) << outcome.message;
        if (c.fails)
        {
            EXPECT_EQ(outcome.invariant, "disabled") << outcome.message;
            EXPECT_EQ(outcome.step, 1u) << outcome.message;
        }
    }
}

// A tree that runs under a sanitizer takes the longer limits of a slower build, whichever compiler
// built it: the limits follow the build's own word, checked here against the runtime itself.
TEST(SequenceLimits, ASanitizersTreeTakesItsAllowances)
{
    ASSERT_EQ(getenv("TORMEDA_SEQUENCE_READY_MS"), nullptr);
    ASSERT_EQ(getenv("TORMEDA_SEQUENCE_STALL_MS"), nullptr);
    const bool sanitized = SanitizerRuntimeRuns();
    EXPECT_EQ(kSanitizedBuild, sanitized);
    EXPECT_EQ(StallLimitMs(), sanitized ? 1000 : 200);
    EXPECT_EQ(ReadyLimitMs(), sanitized ? 10000 : 5000);
}

class KeptSequence : public ::testing::TestWithParam<CKeptSequence>
{
};

// Every kept sequence plays with every invariant holding.
TEST_P(KeptSequence, PlaysWithEveryInvariantHolding)
{
    const CKeptSequence& kept = GetParam();
    if (!kept.awaiting.empty())
    {
        GTEST_SKIP() << "awaiting its fix: " << kept.awaiting;
    }
    const CSequenceOutcome outcome = PlayInChild(kept.steps, SequenceTimeoutMs(kept.steps.size()));
    if (outcome.failed)
    {
        for (const std::string& l : outcome.tail)
            printf("  | %s\n", l.c_str());
    }
    EXPECT_FALSE(outcome.failed) << kept.name << " failed at step " << outcome.step << ": " << outcome.message
                                 << "\n  steps: " << PrintSteps(kept.steps);
}

INSTANTIATE_TEST_SUITE_P(Sequences, KeptSequence, ::testing::ValuesIn(ReadKeptSequences(kKeptList)),
                         [](const ::testing::TestParamInfo<CKeptSequence>& info)
                         {
                             std::string name;
                             for (char c : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Random sequences for TORMEDA_SOAK_SECONDS (make soak): each drawn from its own seed; a failing
// one is shrunk and printed with its seed, and added to TORMEDA_SOAK_FINDINGS when that names a
// file, in the kept list's form.
TEST(Soak, RandomSequencesKeepEveryInvariant)
{
    const char* seconds = getenv("TORMEDA_SOAK_SECONDS");
    if (!seconds)
    {
        GTEST_SKIP() << "runs for make soak";
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    uint32_t seed = getenv("TORMEDA_SOAK_SEED")
                        ? static_cast<uint32_t>(std::strtoul(getenv("TORMEDA_SOAK_SEED"), nullptr, 0))
                        : static_cast<uint32_t>(time(nullptr));
    const int length = getenv("TORMEDA_SOAK_STEPS") ? std::atoi(getenv("TORMEDA_SOAK_STEPS")) : 20;
    const char* findings = getenv("TORMEDA_SOAK_FINDINGS");
    long long steps = 0;
    int sequences = 0;
    int failures = 0;
    const bool keepGoing = getenv("TORMEDA_SOAK_KEEP_GOING") != nullptr;
    while (std::chrono::steady_clock::now() < end)
    {
        const std::vector<std::string> drawn = DrawSequence(seed, length);
        printf("soak: seed %u: %s\n", seed, PrintSteps(drawn).c_str());
        fflush(stdout);
        CSequenceOutcome outcome = PlayInChild(drawn, SequenceTimeoutMs(drawn.size()));
        ++sequences;
        steps += outcome.failed ? static_cast<long long>(outcome.step) + 1 : length;
        if (outcome.failed)
        {
            ++failures;
            printf("soak: seed %u failed at step %zu: %s\n", seed, outcome.step, outcome.message.c_str());
            for (const std::string& l : outcome.tail)
                printf("  | %s\n", l.c_str());
            fflush(stdout);
            const int tries =
                getenv("TORMEDA_SOAK_SHRINK_TRIES") ? std::atoi(getenv("TORMEDA_SOAK_SHRINK_TRIES")) : 40;
            const std::vector<std::string> shrunk = Shrink(drawn, outcome, tries);
            const std::string entry =
                "seed-" + std::to_string(seed) + "-" + outcome.invariant + ": " + PrintSteps(shrunk);
            printf("soak: seed %u shrunk to %zu steps (%s): %s\n", seed, shrunk.size(),
                   outcome.message.c_str(), entry.c_str());
            fflush(stdout);
            if (findings)
            {
                std::ofstream(findings, std::ios::app) << entry << "\n";
            }
            ADD_FAILURE() << "seed " << seed << " failed: " << outcome.message << "\n  " << entry;
            if (!keepGoing)
                break;
        }
        ++seed;
    }
    printf("soak: %d sequences, %lld steps, %d failed\n", sequences, steps, failures);
}
