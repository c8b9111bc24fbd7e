// Loading state.json with very many names: 16,000 past artists and 16,000 people
// (about 0.6 MB), and a file near the 64 MiB read limit (some 3.5 million names),
// each next to its yardstick from the same run: parsing the same bytes as plain JSON,
// which any load has to do. The load must stay within a second for either file.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "memory/name_memory.h"

namespace {

// People and past artists, a quarter of the people a second time in capitals, until
// the text has about `bytes` bytes.
std::string many_names(std::size_t bytes) {
  nlohmann::json people = nlohmann::json::array(), artists = nlohmann::json::array();
  std::size_t size = 0;
  for (int i = 0; size < bytes; ++i) {
    std::string p = "Person Name " + std::to_string(i);
    people.push_back(p);
    size += p.size() + 3;
    if (i % 4 == 0) {
      people.push_back("PERSON NAME " + std::to_string(i));
      size += p.size() + 3;
    }
    std::string a = "Artist Name " + std::to_string(i);
    artists.push_back(a);
    size += a.size() + 3;
  }
  return nlohmann::json{{"people", people}, {"past", {{"artists", artists}}}}.dump();
}

const std::string& sixteen_thousand() {
  static const std::string text = [] {
    nlohmann::json people = nlohmann::json::array(), artists = nlohmann::json::array();
    for (int i = 0; i < 16000; ++i) {
      people.push_back("Person Name " + std::to_string(i));
      if (i % 4 == 0) people.push_back("PERSON NAME " + std::to_string(i));
      artists.push_back("Artist Name " + std::to_string(i));
    }
    return nlohmann::json{{"people", people}, {"past", {{"artists", artists}}}}.dump();
  }();
  return text;
}

const std::string& near_the_limit() {
  static const std::string text = many_names(60u << 20);
  return text;
}

void BM_LoadMemory16k(benchmark::State& state) {
  const std::string& text = sixteen_thousand();
  for (auto _ : state) benchmark::DoNotOptimize(zavrin::parse_memory(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_Yardstick_ParseJson16k(benchmark::State& state) {
  const std::string& text = sixteen_thousand();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

void BM_LoadMemoryNearLimit(benchmark::State& state) {
  const std::string& text = near_the_limit();
  for (auto _ : state) benchmark::DoNotOptimize(zavrin::parse_memory(text));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_Yardstick_ParseJsonNearLimit(benchmark::State& state) {
  const std::string& text = near_the_limit();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

BENCHMARK(BM_LoadMemory16k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yardstick_ParseJson16k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMemoryNearLimit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Yardstick_ParseJsonNearLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
