// Times the weight text and the number reader against the C library's
// "%.15G" and strtod on the same inputs, and prints ours / C library.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "register/conversions.h"

namespace {

// Weights as a register holds them: a few digits before and after the point,
// plus some thirds, tiny and huge values that take the long paths.
std::vector<double> Weights() {
  std::vector<double> weights = {4.2,
                                 956,
                                 562,
                                 0.5,
                                 12.75,
                                 1234.5678,
                                 0.000123,
                                 1.23e-5,
                                 1.0 / 3,
                                 2.0 / 3,
                                 1e100,
                                 1234567890123456,
                                 999999999999999.9,
                                 -2.5,
                                 70.125,
                                 3.3,
                                 180000.25,
                                 0.05,
                                 42,
                                 7.9};
  unsigned seed = 12345;
  while (weights.size() < 256) {
    seed = seed * 1103515245 + 12345;
    const int cents = static_cast<int>((seed >> 8) % 1000000);
    weights.push_back(cents / 100.0);
  }
  return weights;
}

// The texts those weights are shown as, and as the data file writes them.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (double w : Weights()) {
    texts.push_back(WeightToText(w, '.'));
    char line[64];
    std::snprintf(line, sizeof line, "%f", w);
    texts.push_back(line);
  }
  return texts;
}

const std::vector<double> kWeights = Weights();
const std::vector<std::string> kTexts = Texts();

void BM_WeightToText(benchmark::State& state) {
  for (auto _ : state) {
    for (double w : kWeights) benchmark::DoNotOptimize(WeightToText(w, '.'));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWeights.size()));
}
BENCHMARK(BM_WeightToText);

void BM_SnprintfG(benchmark::State& state) {
  char text[64];
  for (auto _ : state) {
    for (double w : kWeights) {
      benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.15G", w));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kWeights.size()));
}
BENCHMARK(BM_SnprintfG);

void BM_TextToNumber(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : kTexts) benchmark::DoNotOptimize(TextToNumber(t.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_TextToNumber);

void BM_Strtod(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : kTexts) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_Strtod);

// Shows the runs as usual and keeps each one's processor time for the ratios
// (less disturbed than wall time on a busy machine).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }

  void PrintRatio(const char* ours, const char* theirs) const {
    const auto a = times_.find(ours);
    const auto b = times_.find(theirs);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return;
    std::printf("ratio %s / %s: %.2f\n", ours, theirs, a->second / b->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.PrintRatio("BM_WeightToText", "BM_SnprintfG");
  reporter.PrintRatio("BM_TextToNumber", "BM_Strtod");
  return 0;
}
