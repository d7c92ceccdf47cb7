#pragma once
// The console table of a benchmark program, and the figure of each benchmark for the ratios it
// prints after the table: the median of its repetitions, or its one run.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.str(); // "BM_X" or "BM_X/1", the same for its aggregates
            m_units[name] = benchmark::GetTimeUnitString(r.time_unit);
            if (r.run_type == Run::RT_Iteration) {
                m_runs[name].push_back(r.GetAdjustedRealTime());
                m_labels[name] = r.report_label;
            } else if (r.aggregate_name == "median") {
                m_medians[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// The benchmark's figure (real time, in its unit): the median aggregate of its repetitions,
    /// else the median of the runs reported; nullopt when it did not run.
    std::optional<double> median(const std::string& name) const
    {
        if (const auto m = m_medians.find(name); m != m_medians.end())
            return m->second;
        const auto r = m_runs.find(name);
        if (r == m_runs.end() || r->second.empty())
            return std::nullopt;
        std::vector<double> times = r->second;
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
    /// The label the benchmark set ("" when none).
    std::string label(const std::string& name) const
    {
        const auto l = m_labels.find(name);
        return l == m_labels.end() ? std::string() : l->second;
    }
    /// One line: `what`, both figures and ours over the reference, beside the goal (none when
    /// `goal` is 0); nothing when either did not run.
    void printRatio(const std::string& what, const std::string& ours, const std::string& reference, double goal,
                    const char* oursName = "ours", const char* referenceName = "reference") const
    {
        const auto o = median(ours), r = median(reference);
        if (!o || !r || *r <= 0)
            return;
        const char* unit = m_units.at(ours).c_str();
        std::printf("%-34s %s %10.2f %s   %s %10.2f %s   ratio %.2f", what.c_str(), oursName, *o, unit, referenceName,
                    *r, m_units.at(reference).c_str(), *o / *r);
        if (goal > 0)
            std::printf(" (goal <= %.2f)", goal);
        std::printf("\n");
    }

private:
    std::map<std::string, std::vector<double>> m_runs;
    std::map<std::string, double> m_medians;
    std::map<std::string, std::string> m_labels, m_units;
};

/// Runs the program's benchmarks into `reporter`, their runs interleaved in a random order (a
/// shared machine's speed drifts) unless the command line says otherwise. Returns main's result.
inline int runInterleaved(int argc, char** argv, MedianReporter& reporter)
{
    std::vector<char*> args(argv, argv + argc);
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
        }))
        args.insert(args.begin() + 1, interleaved);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
