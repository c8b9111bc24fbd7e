// Saving an album (12 WAV songs of 40 MB and 12 FLAC songs of 25 MB) against an
// unverified copy of the same files in the same run (each copied, flushed to disk and
// renamed over itself, one after the other, as cp, fsync and mv would), on all cores
// and on one; and the peak memory of saving one 400 MB song.
//
// The SHA-256 speed depends on the processor's SHA instructions; to see the figures
// without them, run with OPENSSL_ia32cap=":~0x20000000".
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/save_job_builder.h"
#include "tags/save/job.h"
#include "tags/save/run.h"

namespace fs = std::filesystem;
using namespace zavrin;

namespace {

using Bytes = std::vector<std::uint8_t>;

void u32le(Bytes& b, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Streams `size` bytes of noise into `out` in 1 MiB blocks (never holding a song whole).
void write_noise(std::ofstream& out, std::uint64_t size, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::uint64_t> block(1 << 17);
  while (size > 0) {
    for (auto& x : block) x = rng();
    std::uint64_t n = std::min<std::uint64_t>(size, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    size -= n;
  }
}

void make_wav(const fs::path& p, std::uint64_t audio, unsigned seed) {
  Bytes h;
  auto put = [&](const char* s) { h.insert(h.end(), s, s + 4); };
  put("RIFF");
  u32le(h, static_cast<std::uint32_t>(audio + 36));
  put("WAVE");
  put("fmt ");
  u32le(h, 16);
  h.insert(h.end(), {1, 0, 2, 0});
  u32le(h, 44100);
  u32le(h, 44100 * 4);
  h.insert(h.end(), {4, 0, 16, 0});
  put("data");
  u32le(h, static_cast<std::uint32_t>(audio));
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
  write_noise(out, audio, seed);
}

void make_flac(const fs::path& p, std::uint64_t audio, unsigned seed) {
  Bytes h{'f', 'L', 'a', 'C', 0x80, 0, 0, 34};
  Bytes si(34, 0);
  si[0] = 0x10; si[2] = 0x10; si[10] = 0x0A; si[11] = 0xC4; si[12] = 0x42; si[13] = 0xF0;
  h.insert(h.end(), si.begin(), si.end());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
  write_noise(out, audio, seed);
}

struct Album {
  fs::path dir;
  std::vector<fs::path> songs;
};

fs::path bench_root() {
  const char* t = std::getenv("TMPDIR");
  fs::path root = fs::path(t ? t : "/tmp") / ("zavrin-bench-save-" + std::to_string(::getpid()));
  fs::create_directories(root);
  return root;
}

const Album& album() {
  static Album a = [] {
    Album al;
    al.dir = bench_root() / "album";
    fs::create_directories(al.dir);
    for (int i = 0; i < 12; ++i) {
      al.songs.push_back(al.dir / ("wav" + std::to_string(i) + ".wav"));
      make_wav(al.songs.back(), 40ull << 20, static_cast<unsigned>(i));
    }
    for (int i = 0; i < 12; ++i) {
      al.songs.push_back(al.dir / ("flac" + std::to_string(i) + ".flac"));
      make_flac(al.songs.back(), 25ull << 20, static_cast<unsigned>(100 + i));
    }
    return al;
  }();
  return a;
}

SaveJob job_for(const std::vector<fs::path>& songs) {
  SaveJob job = test::full_save_job(songs);
  job.cover = CoverArt{"image/jpeg", Bytes(300000, 0x5A)};
  return job;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The yardstick: every song copied into a new file beside it in 1 MiB blocks, flushed
// to disk and renamed over the song, one song after the other.
bool copy_over(const fs::path& song) {
  fs::path tmp = song.parent_path() / ("." + song.filename().string() + ".copy");
  auto in = File::open_read(song);
  auto out = File::create_new(tmp, 0644);
  if (!in.ok() || !out.ok()) return false;
  std::vector<std::uint8_t> buf(1 << 20);
  for (std::uint64_t at = 0;;) {
    auto n = in->read_at(at, buf.data(), buf.size());
    if (!n.ok()) return false;
    if (*n == 0) break;
    if (!out->write_all(buf.data(), *n).ok()) return false;
    at += *n;
  }
  return out->sync().ok() && out->close().ok() && rename_replace(tmp, song).ok();
}

double copy_seconds(const std::vector<fs::path>& songs) {
  auto t0 = std::chrono::steady_clock::now();
  for (const auto& p : songs)
    if (!copy_over(p)) std::fprintf(stderr, "the copy of %s failed\n", p.c_str());
  return seconds_since(t0);
}

bool save_all(const std::vector<fs::path>& songs, unsigned songs_at_once = 0) {
  int failed = 0;
  SaveSink sink;
  sink.finished = [&](SaveFinished f) {
    for (const auto& r : f.results)
      if (!r.ok) {
        ++failed;
        std::fprintf(stderr, "save failed: %s: %s\n", r.path.c_str(), r.message.c_str());
      }
    return true;
  };
  run_save_job(job_for(songs), sink, nullptr, songs_at_once);
  return failed == 0;
}

// Keeps this thread (and the threads it starts) on one core while it lives.
class OneCore {
 public:
  explicit OneCore(bool on) : on_(on) {
    if (!on_) return;
    ::sched_getaffinity(0, sizeof all_, &all_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &all_)) {
        CPU_SET(c, &one);
        break;
      }
    ::sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCore() {
    if (on_) ::sched_setaffinity(0, sizeof all_, &all_);
  }
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  bool on_;
  cpu_set_t all_{};
};

long max_rss_kb() {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// Registered first, while the process is still small.
void BM_SaveBigSongMemory(benchmark::State& state) {
  fs::path p = bench_root() / "big.wav";
  make_wav(p, 400ull << 20, 999);
  long before = max_rss_kb();
  for (auto _ : state) {
    if (!save_all({p})) state.SkipWithError("the big song failed to save");
  }
  state.counters["max_rss_mb_before"] = static_cast<double>(before) / 1024.0;
  state.counters["max_rss_mb"] = static_cast<double>(max_rss_kb()) / 1024.0;
  fs::remove(p);
}
BENCHMARK(BM_SaveBigSongMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Arguments: cores (0 = all, 1 = one), songs saved at once (0 = the default).
void BM_SaveAlbum(benchmark::State& state) {
  const Album& a = album();
  const bool one_core = state.range(0) == 1;
  const auto at_once = static_cast<unsigned>(state.range(1));
  OneCore pinned(one_core);
  double copy_total = 0, save_total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    copy_total += copy_seconds(a.songs);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    if (!save_all(a.songs, at_once)) state.SkipWithError("a song failed to save");
    save_total += seconds_since(t0);
  }
  auto n = static_cast<double>(state.iterations());
  state.SetLabel(std::string(one_core ? "1 core" : "all cores") + ", " +
                 (at_once == 0 ? std::to_string(default_songs_at_once()) : std::to_string(at_once)) +
                 " songs at once");
  state.counters["save_s"] = save_total / n;
  state.counters["copy_s"] = copy_total / n;
  state.counters["ratio"] = save_total / copy_total;
}
BENCHMARK(BM_SaveAlbum)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->ArgNames({"one_core", "at_once"})
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(bench_root(), ec);
  return 0;
}
