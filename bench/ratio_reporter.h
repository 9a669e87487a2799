// SPDX-License-Identifier: GPL-3.0-or-later
// A console reporter that also prints, for each pair of benchmarks named
// "X" and "X_floor" with the same arguments, the ratio of their real times
// (the median where there are repetitions).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// The target ratio of each benchmark by name; `fallback` for the others.
struct RatioTargets {
    double fallback;
    std::map<std::string, double> byName;
    double of(const std::string &name) const;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    // Prints the ratios; returns false when one exceeds its target.
    bool printRatios(const RatioTargets &targets) const;

private:
    struct Timing {
        std::string name, args;
        double time;
    };
    // By function name and arguments.
    std::map<std::string, Timing> times_;
};

// Runs the registered benchmarks and prints the ratios; the exit status.
int runWithRatios(int argc, char **argv, double target);
int runWithRatios(int argc, char **argv, const std::map<std::string, double> &targets, double fallback = 1.3);
