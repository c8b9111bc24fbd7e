#include "app/access.h"
#include "app/startup.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

#include "ui/events.h"
#include "app/handover.h"
#include "app/user_events.h"
#include "app/suggestions.h"
#include "app/loop.h"
#include "diag/diag.h"
#include "diag/fatal.h"
#include "diag/note.h"
#include "edit/edit_field.h"
#include "memory/name_memory.h"
#include "platform/events.h"
#include "platform/instance.h"
#include "platform/save_files.h"
#include "platform/thread.h"
#include "product/product.h"
#include "text/engine.h"
#include "updater/updater.h"
#include "winchrome/chrome.h"

namespace zavrin {
namespace {

// Second start: hands the arguments, made absolute, to the running copy.
HandoverResult hand_over(const std::string& id, const std::vector<std::string>& args) {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  const std::vector<std::string> sent = ec ? args : absolute_args(args, cwd);
  HandoverResult r = send_handover(id, join_handover_args(sent), 50, 100);
  if (r.sent) note(fmt::format("second launch: handed {} argument(s) to the running copy", args.size()));
  return r;
}

// Becomes the running copy or hands over to it. What went wrong on the way is
// returned, to be said once the log is open (nothing reaches the log before).
struct SingleCopy {
  bool handed_over = false;
  bool own_lock = false;
  std::vector<std::string> notes;
};

SingleCopy take_single_copy(const std::string& id, const std::vector<std::string>& args) {
  SingleCopy out;
  if (auto rt = runtime_dir(id); rt && !rt->passed_over.empty()) {
    out.notes.push_back("instance: " + rt->passed_over + "; using " + rt->dir.string());
  }
  auto lock = acquire_instance_lock(id);
  if (!lock) {
    out.notes.push_back("instance: " + lock.error() + "; running without single-copy protection");
  } else if (lock.value()) {
    out.own_lock = true;
  } else {
    HandoverResult r = hand_over(id, args);
    out.handed_over = r.sent;
    if (!r.refused.empty()) out.notes.push_back("instance: " + r.refused + "; starting on our own");
    // No running copy answered: carry on as a first copy beside it.
  }
  return out;
}

[[noreturn]] void end_process() {
  std::fflush(stdout);
  std::fflush(stderr);
  // Detached threads may still run; they end with the process, without the static
  // destructors running under them.
  std::_Exit(0);
}

}  // namespace

int user_main(int argc, char** argv) {
  record_process_start(monotonic_now());
  set_current_thread_name("main");
  ignore_file_size_signal();  // a save past the file-size limit fails that song instead
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  const std::string id = app_id();
  SingleCopy single = take_single_copy(id, args);
  if (single.handed_over) return 0;
  const bool own_lock = single.own_lock;
  // A first copy opens the songs and folders on its own command line too, as a second
  // start hands them over: the desktop entry's "Open with" starts Zavrin with them, and
  // dropping them would leave a person who opened a folder with an empty window.
  std::vector<std::filesystem::path> own_paths;
  std::size_t next = 0;
  while (auto p = first_existing_path(args, &next)) own_paths.push_back(std::filesystem::absolute(*p));
  args.clear();

  if (auto loop_ok = init_event_loop(); !loop_ok) fatal("event loop " + loop_ok.error());
  EventSender sender = EventSender::make_channel([] { return post_loop_wake(); });
  if (!start_font_thread(bind_fonts_ready(sender))) note("fonts: couldn\u2019t start the font thread");

  const std::filesystem::path app_data = app_data_dir();
  init_diagnostics(app_data);
  for (const std::string& text : single.notes) note(text);

  auto app = std::make_unique<App>();
  app->memory = load_memory(app_data);
  app->ui = init_ui_state();
  app->ui.first_name = memory_me(app->memory);
  app->ui.edit = new_edit_field(app->ui.first_name);
  app->sender = sender;
  app->text_engine = init_text_engine();
  app->caret_phase_at = app->services.clock();
  app->last_press_at = app->services.clock();
  app->app_data = app_data;
  update_suggestions(*app);

  std::vector<std::string> names{memory_me(app->memory)};
  for (PastList list : {PastList::Artists, PastList::Writers, PastList::Producers, PastList::Labels, PastList::Feat}) {
    for (auto& n : past_names(app->memory, list)) names.push_back(std::move(n));
  }
  add_redaction_names(std::move(names));

  register_handover_receiver(sender);
  start_updater(bind_update_wake(sender));

  start_access(*app);
  queue_paths_to_open(*app, std::move(own_paths));

  LoopState loop;
  if (own_lock) {
    // Listening only once the window exists makes "no window yet" look like "no
    // running copy" to a second start, as it should.
    loop.on_window_ready = [id] {
      if (!start_handover_listener(id, receive_handover_text)) note("instance: could not listen for a second start");
    };
  }
  run_event_loop(*app, loop);
  end_process();
}

}  // namespace zavrin
