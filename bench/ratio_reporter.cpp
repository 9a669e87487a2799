// SPDX-License-Identifier: GPL-3.0-or-later
// Ratio reporting for benchmarks measured beside their floor.
#include "bench/ratio_reporter.h"

#include <cstdio>

double RatioTargets::of(const std::string &name) const
{
    const auto found = byName.find(name);
    return found == byName.end() ? fallback : found->second;
}

namespace {

std::string key(const std::string &name, const std::string &args)
{
    return args.empty() ? name : name + "/" + args;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const auto &run : runs)
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
            const auto &name = run.run_name;
            times_[key(name.function_name, name.args)] = {name.function_name, name.args, run.GetAdjustedRealTime()};
        }
}

bool RatioReporter::printRatios(const RatioTargets &targets) const
{
    bool met = true;
    for (const auto &[pair, timing] : times_) {
        const auto floor = times_.find(key(timing.name + "_floor", timing.args));
        if (floor == times_.end() || floor->second.time <= 0)
            continue;
        const double ratio = timing.time / floor->second.time, target = targets.of(timing.name);
        met = met && ratio <= target;
        std::printf("ratio %-34s %6.2f  (target <= %.2f)%s\n", pair.c_str(), ratio, target,
                    ratio <= target ? "" : "  MISSED");
    }
    // Seen also when the output is a pipe and the program is ended abruptly later.
    std::fflush(stdout);
    return met;
}

int runWithRatios(int argc, char **argv, const std::map<std::string, double> &targets, double fallback)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.printRatios({fallback, targets});
    return 0;
}

int runWithRatios(int argc, char **argv, double target)
{
    return runWithRatios(argc, argv, {}, target);
}
