// The benchmarks' reporter keeps one throughput and one time per benchmark:
// with repetitions those of the repetitions' median, never those of another
// aggregate (a standard deviation or a coefficient of variation is no
// throughput), whatever order the runs are reported in.
#include "tests/bench/bench_tools.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using bench_run = benchmark::BenchmarkReporter::Run;

constexpr double mib = double(bench::mib);

// A run of the benchmark "BM_x" at rate MiB/s taking ms per iteration; an
// aggregate when aggregate names one.
bench_run run_of(double rate, double ms, const std::string& aggregate = "") {
  bench_run r;
  r.run_name.function_name = "BM_x";
  r.time_unit = benchmark::kMillisecond;
  r.iterations = 1;
  r.real_accumulated_time = ms / 1000;
  r.counters["bytes_per_second"] = benchmark::Counter(rate * mib);
  if (!aggregate.empty()) {
    r.run_type = bench_run::RT_Aggregate;
    r.aggregate_name = aggregate;
    if (aggregate == "cv") r.aggregate_unit = benchmark::kPercentage;
  }
  return r;
}

// Three repetitions at 300, 100 and 200 MiB/s and their aggregates, as the
// library computes them (the deviations are no throughput of any run).
const std::vector<bench_run> repetitions = {run_of(300, 10), run_of(100, 30), run_of(200, 15)};
const std::vector<bench_run> aggregates = {run_of(200, 18.3, "mean"), run_of(200, 15, "median"),
                                           run_of(100, 10.4, "stddev"), run_of(0.5, 0.57, "cv")};

struct reporting_case {
  const char* name;
  std::vector<std::vector<bench_run>> reports;  // one ReportRuns call each
  double rate;                                  // MiB/s kept
  double ms;                                    // time per iteration kept
};
void PrintTo(const reporting_case& c, std::ostream* os) { *os << c.name; }

class ratio_reporter_runs : public testing::TestWithParam<reporting_case> {};

TEST_P(ratio_reporter_runs, KeepTheMedianOrTheOneRun) {
  const reporting_case& c = GetParam();
  bench::ratio_reporter reporter;
  std::ostringstream shown;
  reporter.SetOutputStream(&shown);
  reporter.SetErrorStream(&shown);
  for (const std::vector<bench_run>& runs : c.reports) reporter.ReportRuns(runs);
  ASSERT_EQ(reporter.rates.count("BM_x"), 1u);
  EXPECT_DOUBLE_EQ(reporter.rates.at("BM_x") / mib, c.rate);
  EXPECT_NEAR(reporter.times.at("BM_x"), c.ms, 1e-9);
  EXPECT_DOUBLE_EQ(reporter.counter("BM_x", "bytes_per_second") / mib, c.rate);
}

INSTANTIATE_TEST_SUITE_P(Reports, ratio_reporter_runs,
                         testing::Values(reporting_case{"OneRun", {{run_of(250, 12)}}, 250, 12},
                                         // The library reports the repetitions, then their aggregates.
                                         reporting_case{"Repetitions", {repetitions, aggregates}, 200, 15},
                                         // --benchmark_report_aggregates_only
                                         reporting_case{"AggregatesOnly", {aggregates}, 200, 15}),
                         [](const testing::TestParamInfo<reporting_case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
