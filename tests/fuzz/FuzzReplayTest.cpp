// Every fuzz target's seeds and every input that once found a fault, through the same bodies
// that libFuzzer runs: a fault fixed once stays fixed in the normal test run.

#include "FuzzTargets.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

// The target's name in the test's listing.
void PrintTo(const FuzzTarget& target, std::ostream* os)
{
    *os << target.name;
}

namespace
{
namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const char* target)
{
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"})
    {
        const fs::path dir = fs::path(TORMEDA_SOURCE_DIR) / "fuzz" / kind / target;
        if (fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
    }
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget>
{
};
} // namespace

TEST_P(FuzzReplay, SeedsAndRegressionInputsPass)
{
    const FuzzTarget& target = GetParam();
    const auto files = InputsOf(target.name);
    // Every target keeps seeds of valid input in the repository.
    EXPECT_FALSE(files.empty()) << target.name;
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        target.body(bytes.data(), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::ValuesIn(kFuzzTargets, kFuzzTargets + kFuzzTargetCount),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info)
                         { return std::string(info.param.name); });
