// Reading the run-at-time store: the text of N time registrations (each of its own program) and
// N wake-up registrations into registrations, as every look of the device's service and every
// CeRunAppAtTime does. A store of 30,000 must read in well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/notify/NotifyStore.h"

namespace {

std::string store_text(int count) {
  std::string text = "; run-at-time and run-at-event registrations\n";
  for (int i = 0; i < count; ++i) {
    const std::string program = "\\Program Files\\Maker " + std::to_string(i) + "\\Program.exe";
    text += "time\t2030-12-12 07:" + std::to_string(10 + i % 50) + ":00\t" + program + "\n";
    text += "event\t11\t" + program + "\n";
  }
  return text;
}

void BM_ParseStore(benchmark::State& state) {
  const std::string text = store_text(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    platform::notify::Registrations registrations = platform::notify::parse(text);
    benchmark::DoNotOptimize(registrations);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseStore)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
