// Google Benchmark's console table followed by summary lines made from its figures, so that a
// program compares its own benchmarks in one run (a ratio printed beside its goal).
#ifndef BENCH_SUMMARY_REPORTER_H_
#define BENCH_SUMMARY_REPORTER_H_

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps the real time per iteration of every run that finished without error, by its name
// as the table shows it ("BM_Name/4096", "BM_Name/4096/8/real_time").
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: a reporter of the program's own does not follow
  // --benchmark_color, and the figures are often kept in a file.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      seconds_[run.benchmark_name()] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration of the named run; 0 when it did not run or failed.
  double Seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

// "<label>: <numerator / denominator> (goal <goal>)", or "n/a" when either is missing.
inline void PrintRatio(const std::string& label, double numerator, double denominator,
                       const char* goal) {
  if (numerator > 0 && denominator > 0) {
    std::printf("%s: %.2f (goal %s)\n", label.c_str(), numerator / denominator, goal);
  } else {
    std::printf("%s: n/a, a side did not run (goal %s)\n", label.c_str(), goal);
  }
}

// The program's main: every benchmark selected by the command line, then `summary`.
inline int RunWithSummary(int argc, char** argv, void (*summary)(const SummaryReporter&)) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

#endif  // BENCH_SUMMARY_REPORTER_H_
