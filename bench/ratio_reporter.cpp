// Ratio reporting for benchmarks measured beside their floor.
#include "bench/ratio_reporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const auto &run : runs)
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
}

bool RatioReporter::printRatios(double target) const
{
    bool met = true;
    for (const auto &[name, time] : times_) {
        const auto floor = times_.find(name + "_floor");
        if (floor == times_.end() || floor->second <= 0)
            continue;
        const double ratio = time / floor->second;
        met = met && ratio <= target;
        std::printf("ratio %-28s %6.2f  (target <= %.2f)%s\n", name.c_str(), ratio, target, ratio <= target ? "" : "  MISSED");
    }
    return met;
}

int runWithRatios(int argc, char **argv, double target)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatios(target);
    return 0;
}
