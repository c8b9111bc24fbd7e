#pragma once
// How the shell starts its worker threads (readers, the save worker, the cover
// jobs). A worker that
// ends by a fatal error before it posted its result leaves a stand-in result, so the
// UI never waits for it. Threads start through the thread starter of the services
// and a worker posts through their worker post: a test's services may keep the body
// to run it later, or make a worker fail at a chosen post.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tags/save/job.h"
#include "ui/sender.h"
#include "app/services.h"
#include "view/cover_view.h"

namespace zavrin {

// Starts a detached worker through the thread starter of `services`. A thread that
// cannot be started is a fatal error: the program cannot go on reading or saving
// without telling the user.
void start_worker(const ShellServices& services, std::string name, std::function<void()> body);

// A reader thread for `paths` posting its ReleaseRead through `sender`; one marked
// failed when the thread fails first. With `add` the songs are for the open release,
// whose song paths are `already` (their files are left out of the read).
void start_reader(const ShellServices& services, std::vector<std::filesystem::path> paths, bool add,
                  EventSender sender, std::vector<std::filesystem::path> already = {});

// The save worker for `job`, posting as save `save_id`. When it fails before its
// SaveFinished, one follows with every song of the job failed ("the save stopped
// unexpectedly"), the shell having no result for any of them. A song is only ever
// renamed after it was verified, so each is either as it was (a failure of class
// `failed`: save it again) or fully saved with a state the shell does not know (of
// class `changed`: read it again).
void start_save_worker(const ShellServices& services, SaveJob job, EventSender sender, std::uint64_t save_id);

// A cover job on a thread named "cover", posting its CoverReady (nothing when it was
// cancelled); when it fails first, one that marks the cover unreadable, so it is not
// tried again.
void start_cover_worker(const ShellServices& services, CoverJob job, EventSender sender);

// The conversion of CMYK cover `cover_id` (`bytes`) to an RGB JPEG on a thread named
// "cover", with the new picture's pixmaps at `sizes` drawn at `scale`, posting
// CoverConverted as conversion `serial` (failed when the thread fails first).
struct CoverConversion {
  std::uint64_t cover_id = 0;
  std::uint64_t serial = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  double scale = 0;
  std::vector<CoverSize> sizes;
};
void start_conversion_worker(const ShellServices& services, CoverConversion conversion, EventSender sender);

}  // namespace zavrin
