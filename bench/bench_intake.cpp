// The intake over 1,000 songs (200 each of MP3, WAV, AIFF, FLAC and M4A, every one
// with a 300 KB cover), next to TagLib reading the same files in the same run; the
// same read from a cold page cache next to its floor (opening each song, reading its
// first and last 16 KiB and closing it, also cold); and how many bytes reading a
// 100 MB WAV touches.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "util/build_settings.h"
#include "tags/intake.h"
#include "tags/read.h"
#include "tags/util/io.h"

#ifdef ZAVRIN_HAVE_TAGLIB
#include <fileref.h>
#include <tpropertymap.h>
#include <tag.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int songs_per_format = 200;
const char* const formats[] = {"mp3", "wav", "aiff", "flac", "m4a"};

struct Songs {
  fs::path root;
  fs::path release;
  std::vector<fs::path> files;
  bool ok = false;
};

Songs& songs() {
  static Songs s = [] {
    Songs out;
    std::random_device rd;
    out.root = fs::temp_directory_path() / ("zavrin-bench-" + std::to_string(rd()));
    out.release = out.root / "release";
    fs::create_directories(out.release);
    const fs::path templates = out.root / "templates";
    const std::string script = std::string(zavrin::build::source_dir) + "/bench/make_bench_songs.py";
    zavrin::ProcessOptions opt;
    opt.timeout = std::chrono::milliseconds(180000);
    auto made = zavrin::run_process({"/usr/bin/python3", script, templates.string()}, opt);
    if (!made.started || made.exit_code != 0) {
      std::fprintf(stderr, "bench_intake: could not make the template songs\n");
      return out;
    }
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < songs_per_format; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "%04d song.%s", k * 5 + i, formats[i]);
        fs::path to = out.release / name;
        fs::copy_file(templates / (std::string("t.") + formats[i]), to);
        out.files.push_back(to);
      }
    out.ok = true;
    return out;
  }();
  return s;
}

void BM_Intake(benchmark::State& state) {
  auto& s = songs();
  if (!s.ok) {
    state.SkipWithError("no songs");
    return;
  }
  std::size_t read = 0;
  for (auto _ : state) {
    auto r = zavrin::read_release({s.release});
    if (!r.unreadable.empty()) {
      state.SkipWithError(("unreadable: " + r.unreadable[0].message).c_str());
      return;
    }
    read += r.tracks.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Intake)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 200 songs of one format (argument: index into `formats`), handed as files.
std::vector<std::filesystem::path> files_of(const Songs& s, int format) {
  std::vector<std::filesystem::path> out;
  for (const auto& p : s.files)
    if (p.extension() == std::string(".") + formats[format]) out.push_back(p);
  return out;
}

void BM_IntakeFormat(benchmark::State& state) {
  auto& s = songs();
  if (!s.ok) {
    state.SkipWithError("no songs");
    return;
  }
  const auto files = files_of(s, static_cast<int>(state.range(0)));
  state.SetLabel(formats[state.range(0)]);
  std::size_t read = 0;
  for (auto _ : state) {
    auto r = zavrin::read_release(files);
    read += r.tracks.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IntakeFormat)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZAVRIN_HAVE_TAGLIB
// Reads every file with TagLib (tags and audio properties); false when one fails.
bool read_with_taglib(const std::vector<std::filesystem::path>& files, benchmark::State& state, std::size_t& read) {
  for (const auto& p : files) {
    TagLib::FileRef f(p.c_str(), true, TagLib::AudioProperties::Average);
    if (f.isNull() || !f.tag()) {
      state.SkipWithError(("TagLib can't read " + p.string()).c_str());
      return false;
    }
    auto props = f.file()->properties();
    benchmark::DoNotOptimize(props);
    benchmark::DoNotOptimize(f.audioProperties() ? f.audioProperties()->lengthInMilliseconds() : 0);
    ++read;
  }
  return true;
}

void BM_TagLib(benchmark::State& state) {
  auto& s = songs();
  if (!s.ok) {
    state.SkipWithError("no songs");
    return;
  }
  std::size_t read = 0;
  for (auto _ : state) {
    if (!read_with_taglib(s.files, state, read)) return;
  }
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TagLib)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TagLibFormat(benchmark::State& state) {
  auto& s = songs();
  if (!s.ok) {
    state.SkipWithError("no songs");
    return;
  }
  const auto files = files_of(s, static_cast<int>(state.range(0)));
  state.SetLabel(formats[state.range(0)]);
  std::size_t read = 0;
  for (auto _ : state) {
    if (!read_with_taglib(files, state, read)) return;
  }
  state.counters["files_per_s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TagLibFormat)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// ---- cold reading ----

// Writes back and drops every clean page, dentry and inode the kernel caches (root only).
bool drop_page_cache() {
  std::fflush(nullptr);
  ::sync();
  std::ofstream f("/proc/sys/vm/drop_caches");
  f << "3\n";
  f.flush();
  return static_cast<bool>(f);
}

// One song of each format in a folder of its own: read after every drop so that the
// program's own code and libraries are back in memory before the clock starts.
const fs::path& warm_up_folder() {
  static fs::path dir = [] {
    auto& s = songs();
    fs::path d = s.root / "warm";
    fs::create_directories(d);
    for (const char* f : formats) fs::copy_file(s.root / "templates" / (std::string("t.") + f), d / (std::string("w.") + f));
    return d;
  }();
  return dir;
}

// A second copy of the 1,000 songs, so that the floor and the intake each read songs
// of their own right after the same drop.
const fs::path& second_release() {
  static fs::path dir = [] {
    auto& s = songs();
    fs::path d = s.root / "release2";
    fs::create_directories(d);
    for (const auto& p : s.files) fs::copy_file(p, d / p.filename());
    return d;
  }();
  return dir;
}

// The floor: open, read the first and the last 16 KiB, close; in the intake's order.
std::size_t read_ends(const std::vector<fs::path>& files) {
  std::vector<std::uint8_t> buf(16 * 1024);
  std::size_t read = 0;
  for (const auto& p : files) {
    auto f = zavrin::File::open_read(p);
    if (!f) continue;
    auto info = f->info();
    if (!info) continue;
    const std::uint64_t size = info->size;
    auto a = f->read_at(0, buf.data(), buf.size());
    auto b = f->read_at(size > buf.size() ? size - buf.size() : 0, buf.data(), buf.size());
    if (a && b) ++read;
  }
  return read;
}

// The songs of a folder in the intake's order (the names are zero-padded numbers, so
// the natural order is the byte order).
std::vector<fs::path> in_intake_order(const fs::path& dir) {
  std::vector<fs::path> files{fs::directory_iterator(dir), fs::directory_iterator()};
  std::sort(files.begin(), files.end());
  return files;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each round drops the page cache once, brings the program's code back with the
// warm-up folder, then times the floor over one copy of the songs and the intake over
// the other (in turns first, as whatever else runs on the machine reads its own files
// back after a drop). The figures are the medians over the rounds.
void BM_IntakeCold(benchmark::State& state) {
  auto& s = songs();
  if (!s.ok) {
    state.SkipWithError("no songs");
    return;
  }
  const fs::path copies[2] = {s.release, second_release()};
  const std::vector<fs::path> files[2] = {in_intake_order(copies[0]), in_intake_order(copies[1])};
  const auto warm = in_intake_order(warm_up_folder());
  std::vector<double> intake_ms, floor_ms, ratios;
  int round = 0;
  for (auto _ : state) {
    if (!drop_page_cache()) {
      state.SkipWithError("dropping the page cache needs root (skipped)");
      return;
    }
    benchmark::DoNotOptimize(read_ends(warm));
    benchmark::DoNotOptimize(zavrin::read_release({warm_up_folder()}));
    const int a = round % 2, b = 1 - a;
    double f = 0, t = 0;
    std::size_t floor_read = 0, intake_read = 0;
    auto time_floor = [&](int k) {
      auto t0 = std::chrono::steady_clock::now();
      floor_read = read_ends(files[k]);
      f = ms_since(t0);
    };
    auto time_intake = [&](int k) {
      auto t0 = std::chrono::steady_clock::now();
      intake_read = zavrin::read_release({copies[k]}).tracks.size();
      t = ms_since(t0);
    };
    if (round % 2 == 0) {
      time_floor(a);
      time_intake(b);
    } else {
      time_intake(a);
      time_floor(b);
    }
    ++round;
    state.SetIterationTime(t / 1000);  // the time shown is the cold intake's
    if (floor_read != files[0].size() || intake_read != files[0].size()) {
      state.SkipWithError("not every song was read");
      return;
    }
    intake_ms.push_back(t);
    floor_ms.push_back(f);
    ratios.push_back(t / f);
  }
  state.counters["cold_ms"] = median(intake_ms);
  state.counters["floor_ms"] = median(floor_ms);
  state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_IntakeCold)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();

// A 100 MB WAV with its tags in an "id3 " chunk after the audio (sparse on disk).
void BM_BigWavBytesTouched(benchmark::State& state) {
  auto& s = songs();
  const fs::path p = s.root / "big.wav";
  constexpr std::uint32_t audio = 100u * 1000 * 1000;
  if (!fs::exists(p)) {
    std::string head = "RIFF0000WAVEfmt ";
    auto u32 = [&](std::uint32_t v) {
      for (int k = 0; k < 4; ++k) head.push_back(static_cast<char>(v >> (8 * k)));
    };
    auto u16 = [&](std::uint16_t v) {
      head.push_back(static_cast<char>(v));
      head.push_back(static_cast<char>(v >> 8));
    };
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    head += "data";
    u32(audio);
    { std::ofstream(p, std::ios::binary) << head; }
    fs::resize_file(p, head.size() + audio);
    std::string tag = "ID3\x03";
    tag += std::string("\0\0\0\0\0\x13", 6);
    tag += std::string("TIT2\0\0\0\x09\0\0\x03", 11) + "Big song";
    std::string chunk = "id3 ";
    chunk += std::string("\x1d\0\0\0", 4) + tag;
    std::ofstream(p, std::ios::binary | std::ios::app) << chunk;
  }
  std::uint64_t touched = 0;
  for (auto _ : state) {
    auto song = zavrin::open_for_read(p);
    if (!song) {
      state.SkipWithError("can't open the big WAV");
      return;
    }
    const auto before = zavrin::read_at_byte_count();
    auto r = zavrin::read_tags(song->file, song->size, "wav");
    touched = zavrin::read_at_byte_count() - before;
    if (!r || r->tags.title != "Big song") {
      state.SkipWithError("the big WAV did not read");
      return;
    }
  }
  state.counters["bytes_touched"] = static_cast<double>(touched);
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(p));
}
BENCHMARK(BM_BigWavBytesTouched)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  if (!songs().root.empty()) fs::remove_all(songs().root, ec);
  return 0;
}
