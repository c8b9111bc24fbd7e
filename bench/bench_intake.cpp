// The intake over 1,000 songs (200 each of MP3, WAV, AIFF, FLAC and M4A, every one
// with a 300 KB cover), next to TagLib reading the same files in the same run; and
// how many bytes reading a 100 MB WAV touches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "product/build_settings.h"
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
