// The store command (F8) with the recovery copy written and without it, in
// the same run, on the real card window: the same edit of the first record,
// once while the register equals the data file (nothing unsaved, so no copy
// is written) and once after a record was added (every store then
// rewrites the copy, with its flush to disk). The ratio of the two is what
// keeping unsaved work aside costs a keeper at each store.
//
//   store_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

#include "main/main.h"

namespace {

// The edit and the store of the record shown, as F7 then F8 run them.
void EditAndStore(TForm1& card) {
  card.Button7Click();
  card.Button8Click();
}

void BM_StoreNothingUnsaved(benchmark::State& state) {
  TForm1 card;
  for (auto _ : state) EditAndStore(card);
  if (card.Table.Count != 7) state.SkipWithError("the store appended");
}

void BM_StoreCopyKept(benchmark::State& state) {
  TForm1 card;
  // Something unsaved that the edits of the first record leave in place:
  // F8 right after start appends a copy of the first record.
  card.Button8Click();
  card.Button1Click();
  for (auto _ : state) EditAndStore(card);
  if (card.Table.Count != 8) state.SkipWithError("nothing was unsaved");
}

}  // namespace

BENCHMARK(BM_StoreNothingUnsaved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCopyKept)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // No display and never the user's own data folder.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
