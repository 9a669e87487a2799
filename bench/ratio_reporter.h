// A console reporter that also prints, for each pair of benchmarks named
// "X" and "X_floor", the ratio of their mean real times.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override;
    // Prints the ratios; returns false when one exceeds `target`.
    bool printRatios(double target) const;

private:
    std::map<std::string, double> times_;
};

// Runs the registered benchmarks and prints the ratios; the exit status.
int runWithRatios(int argc, char **argv, double target);
