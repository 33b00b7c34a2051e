// The goals of a benchmark program, printed after its run one line each beside the value measured
// in that run, so that a reader sees at once which hold:
//
//   ratio text export, element mode: 1.12 (goal <= 1.3) holds
//
// A ratio divides the real time per iteration of one benchmark by that of another (named as the
// run names them, with their arguments: "Spectrum/64"); a time goal takes one benchmark's real time
// per iteration in seconds. A benchmark adds its line with one call at namespace scope:
//
//   BENCH_RATIO_AT_MOST("load", "BM_LoadFullRecord", "BM_LoadFloorReadAndCopyOnce", 3.0);
//
// A ratio worth seeing beside the goals but with no goal of its own is printed "for information"
// (BENCH_RATIO_SHOWN).
//
// The program runs through benchsupport::RunBenchmarks (BENCHSUPPORT_MAIN, or RunQtBenchmarks for the
// benchmarks that draw with Qt). A goal whose benchmarks did not run (a --benchmark_filter left
// them out, or one failed) is printed as not measured.
#pragma once

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

struct Goal {
    enum Kind { AtMost, AtLeast, Shown } kind = AtMost;
    std::string name;
    std::string numerator;
    std::string denominator;  // empty: a time goal in seconds
    double limit = 0.0;
};

inline std::vector<Goal>& Goals() {
    static std::vector<Goal> goals;
    return goals;
}

// Registers a goal; returns true so that it can initialise a namespace-scope constant.
inline bool AddRatio(const char* name, const char* numerator, const char* denominator,
                     Goal::Kind kind, double limit) {
    Goals().push_back({kind, name, numerator, denominator, limit});
    return true;
}
inline bool AddTimeAtMost(const char* name, const char* benchmark, double seconds) {
    Goals().push_back({Goal::AtMost, name, benchmark, "", seconds});
    return true;
}

// The line of one goal, given the seconds per iteration measured for each benchmark name.
inline std::string GoalLine(const Goal& g, const std::map<std::string, double>& seconds) {
    const char* op = g.kind == Goal::AtMost ? "<=" : ">=";
    const bool ratio = !g.denominator.empty();
    char text[512];
    // A benchmark timed on the wall clock runs under its name with "/real_time" added.
    auto find = [&](const std::string& name) {
        const auto it = seconds.find(name);
        return it != seconds.end() ? it : seconds.find(name + "/real_time");
    };
    const auto num = find(g.numerator);
    const auto den = ratio ? find(g.denominator) : seconds.end();
    if (num == seconds.end() || (ratio && (den == seconds.end() || !(den->second > 0.0)))) {
        if (g.kind == Goal::Shown)
            std::snprintf(text, sizeof text, "ratio %s: not measured", g.name.c_str());
        else
            std::snprintf(text, sizeof text, "%s %s: not measured (goal %s %g%s)",
                          ratio ? "ratio" : "time", g.name.c_str(), op, g.limit, ratio ? "" : " s");
        return text;
    }
    const double value = ratio ? num->second / den->second : num->second;
    if (g.kind == Goal::Shown) {
        std::snprintf(text, sizeof text, "ratio %s: %.3g (for information)", g.name.c_str(), value);
        return text;
    }
    const bool holds = g.kind == Goal::AtMost ? value <= g.limit : value >= g.limit;
    std::snprintf(text, sizeof text, "%s %s: %.3g%s (goal %s %g%s) %s", ratio ? "ratio" : "time",
                  g.name.c_str(), value, ratio ? "" : " s", op, g.limit, ratio ? "" : " s",
                  holds ? "holds" : "misses");
    return text;
}

// The console reporter, also keeping every run's real time per iteration in seconds (the mean
// of repetitions when they are asked for).
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0) continue;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (run.run_type != Run::RT_Iteration && !mean) continue;
            std::string name = run.run_name.str();
            // The time per iteration as the console shows it, back in seconds: an aggregate's
            // accumulated time and iteration count are not those of one repetition.
            const double s =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (mean || !aggregated_.count(name)) seconds_[name] = s;
            if (mean) aggregated_[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Seconds() const { return seconds_; }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, bool> aggregated_;
};

// Runs the benchmarks given on the command line, then prints one line per goal.
inline int RunBenchmarks(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);
    for (const Goal& g : Goals()) std::printf("%s\n", GoalLine(g, reporter.Seconds()).c_str());
    return 0;
}

}  // namespace benchsupport

#define BENCH_GOAL_CAT2(a, b) a##b
#define BENCH_GOAL_CAT(a, b) BENCH_GOAL_CAT2(a, b)
#define BENCH_RATIO_AT_MOST(name, numerator, denominator, limit)                     \
    static const bool BENCH_GOAL_CAT(benchGoal_, __LINE__) = benchsupport::AddRatio( \
        name, numerator, denominator, benchsupport::Goal::AtMost, limit)
#define BENCH_RATIO_AT_LEAST(name, numerator, denominator, limit)                    \
    static const bool BENCH_GOAL_CAT(benchGoal_, __LINE__) = benchsupport::AddRatio( \
        name, numerator, denominator, benchsupport::Goal::AtLeast, limit)
#define BENCH_RATIO_SHOWN(name, numerator, denominator)                              \
    static const bool BENCH_GOAL_CAT(benchGoal_, __LINE__) = benchsupport::AddRatio( \
        name, numerator, denominator, benchsupport::Goal::Shown, 0.0)
#define BENCH_TIME_AT_MOST(name, benchmarkName, seconds)                                 \
    static const bool BENCH_GOAL_CAT(benchGoal_, __LINE__) = benchsupport::AddTimeAtMost( \
        name, benchmarkName, seconds)
#define BENCHSUPPORT_MAIN() \
    int main(int argc, char** argv) { return benchsupport::RunBenchmarks(argc, argv); }
