// The goal lines of the benchmark programs take each benchmark's time per iteration as the
// console shows it, however many repetitions the run asks for.
#include "bench/support/Goals.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A benchmark whose every iteration takes exactly `seconds` on its manual clock.
void FixedTime(benchmark::State& state, double seconds) {
    for (auto _ : state) state.SetIterationTime(seconds);
}

// A reporter that writes nowhere, keeping the goal reporter's times.
struct QuietGoalReporter : benchsupport::GoalReporter {
    QuietGoalReporter() {
        SetOutputStream(&sink);
        SetErrorStream(&sink);
    }
    std::ostringstream sink;
};

TEST(BenchmarkGoals, TimePerIterationWhateverTheRepetitions) {
    const struct {
        const char* name;
        int repetitions;
        int iterations;
        double seconds;
        benchmark::TimeUnit unit;
    } cases[] = {
        {"PageOnce", 1, 1, 0.42, benchmark::kMillisecond},
        {"PageThrice", 3, 1, 0.42, benchmark::kMillisecond},
        {"PageFiveTimes", 5, 2, 0.42, benchmark::kSecond},
        {"StepThrice", 3, 7, 0.011, benchmark::kMicrosecond},
    };
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(c.name, FixedTime, c.seconds)
            ->UseManualTime()
            ->Iterations(c.iterations)
            ->Repetitions(c.repetitions)
            ->Unit(c.unit);
    QuietGoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) +
                                 "/iterations:" + std::to_string(c.iterations) +
                                 "/repeats:" + std::to_string(c.repetitions) + "/manual_time";
        const auto it = reporter.Seconds().find(name);
        ASSERT_NE(it, reporter.Seconds().end()) << name;
        EXPECT_NEAR(it->second, c.seconds, c.seconds * 1e-9) << name;
        benchsupport::Goal goal{benchsupport::Goal::AtMost, c.name, name, "", 0.5};
        EXPECT_NE(benchsupport::GoalLine(goal, reporter.Seconds()).find(" holds"),
                  std::string::npos)
            << benchsupport::GoalLine(goal, reporter.Seconds());
    }
    benchmark::ClearRegisteredBenchmarks();
}

// A ratio of two benchmarks with repetitions is the ratio of their times per iteration.
TEST(BenchmarkGoals, RatioOfRepeatedRuns) {
    benchmark::RegisterBenchmark("Slow", FixedTime, 0.03)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("Fast", FixedTime, 0.01)
        ->UseManualTime()
        ->Iterations(5)
        ->Repetitions(3);
    QuietGoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchsupport::Goal goal{benchsupport::Goal::AtMost, "slow to fast",
                            "Slow/iterations:3/repeats:3/manual_time",
                            "Fast/iterations:5/repeats:3/manual_time", 3.5};
    const std::string line = benchsupport::GoalLine(goal, reporter.Seconds());
    EXPECT_EQ(line, "ratio slow to fast: 3 (goal <= 3.5) holds");
    benchmark::ClearRegisteredBenchmarks();
}

}  // namespace
