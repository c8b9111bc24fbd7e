#pragma once
// How the shell starts its worker threads (readers, the save worker). A worker that
// ends by a fatal error before it posted its result leaves a stand-in result, so the
// UI never waits for it. Tests swap in a starter of their own, e.g. one that keeps
// the body to run it later, and may make a worker fail.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tags/save/job.h"
#include "ui/sender.h"

namespace zavrin {

using ThreadStarter = std::function<bool(std::string name, std::function<void()> body)>;

// Starts a detached worker through the named-thread helper (or the test starter).
// A thread that cannot be started is a fatal error: the program cannot go on
// reading or saving without telling the user.
void start_worker(std::string name, std::function<void()> body);

// A reader thread for `paths` (add: tracks for the open release) posting its
// ReleaseRead through `sender`; one marked failed when the thread fails first.
void start_reader(std::vector<std::filesystem::path> paths, bool add, EventSender sender);

// The save worker for `job`, posting as save `save_id`. When it fails before its
// SaveFinished, one follows with every song of the job failed ("the save stopped
// unexpectedly"), the shell having no result for any of them. A song is only ever
// renamed after it was verified, so each is either as it was (a failure of class
// `failed`: save it again) or fully saved with a state the shell does not know (of
// class `changed`: read it again).
void start_save_worker(SaveJob job, EventSender sender, std::uint64_t save_id);

// Replaces the starter; an empty function puts the real one back.
void set_thread_starter_for_tests(ThreadStarter starter);

// Tests: `fault` runs on every reader or save worker started afterwards, right
// before each post (a result, a save's progress, its end); throwing or calling
// fatal() there makes the thread fail at that point. Empty: no fault.
void set_worker_fault_for_tests(std::function<void()> fault);

}  // namespace zavrin
