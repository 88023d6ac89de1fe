// Reading the device registry's file into its tree, as every process does when another one has
// changed it: N values under one key, and N keys (one value each) under one key. A registry of
// 30,000 must read in well under a second.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry/RegistryStore.h"

namespace {

std::string many_values(int count) {
  std::string text = "[HKEY_CURRENT_USER\\Software\\Marn\\Bellwick]\n";
  for (int i = 0; i < count; ++i) text += "\"Value " + std::to_string(i) + "\"=\"text " + std::to_string(i) + "\"\n";
  return text;
}

std::string many_keys(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "[HKEY_LOCAL_MACHINE\\Software\\Items\\Item " + std::to_string(i) + "]\n\"Enabled\"=dword:00000001\n";
  return text;
}

void parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    platform::registry::RegistryTree tree = platform::registry::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseValues(benchmark::State& state) { parse(state, many_values(static_cast<int>(state.range(0)))); }
void BM_ParseKeys(benchmark::State& state) { parse(state, many_keys(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ParseValues)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseKeys)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
