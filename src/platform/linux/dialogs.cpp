#include "platform/dialogs.h"

#include <SDL2/SDL.h>

#include <chrono>

namespace zavrin {
namespace {

// The button zenity shows as OK: the default one, unless that is the dismiss button.
std::size_t ok_index(const TaskDialog& d) {
  if (d.buttons.size() < 2 || d.dismiss_index != 0) return 0;
  return 1;
}

std::string text_of(const TaskDialog& d) {
  if (d.title.empty()) return d.body;
  if (d.body.empty()) return d.title;
  return d.title + "\n\n" + d.body;
}

std::size_t message_box(const TaskDialog& d) {
  // The message box needs the window library's video side, which the program has
  // started by the time any dialog shows; start it here for callers that have not.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return d.dismiss_index;
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (std::size_t i = 0; i < d.buttons.size(); ++i) {
    SDL_MessageBoxButtonData b{};
    b.buttonid = static_cast<int>(i);
    b.text = d.buttons[i].c_str();
    if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (i == d.dismiss_index) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(b);
  }
  SDL_MessageBoxData data{};
  data.flags = d.warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
  data.title = d.title.empty() ? d.window_title.c_str() : d.title.c_str();
  data.message = d.body.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) return d.dismiss_index;
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= d.buttons.size()) return d.dismiss_index;
  return static_cast<std::size_t>(chosen);
}

}  // namespace

std::vector<std::string> zenity_command(const TaskDialog& d) {
  std::vector<std::string> argv{"zenity"};
  if (d.buttons.size() <= 1) {
    argv.push_back(d.warning ? "--warning" : "--info");
    argv.push_back("--ok-label=" + (d.buttons.empty() ? std::string("OK") : d.buttons[0]));
  } else {
    argv.push_back("--question");
    const std::size_t ok = ok_index(d);
    argv.push_back("--ok-label=" + d.buttons[ok]);
    argv.push_back("--cancel-label=" + d.buttons[d.dismiss_index]);
    for (std::size_t i = 0; i < d.buttons.size(); ++i) {
      if (i != ok && i != d.dismiss_index) argv.push_back("--extra-button=" + d.buttons[i]);
    }
    if (d.warning) argv.push_back("--icon-name=dialog-warning");
  }
  argv.push_back("--title=" + d.window_title);
  argv.push_back("--text=" + text_of(d));
  // The texts are shown as they stand: a "&" or "<" in a notice is not markup.
  argv.push_back("--no-markup");
  return argv;
}

std::optional<std::size_t> zenity_answer(const TaskDialog& d, const ProcessResult& r) {
  if (!r.started || r.timed_out) return std::nullopt;
  if (d.buttons.size() <= 1) {
    if (r.exit_code == 0 || r.exit_code == 1) return std::size_t{0};
    return std::nullopt;
  }
  if (r.exit_code == 0) return ok_index(d);
  if (r.exit_code == 1) {
    std::string out = r.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (!out.empty()) {
      const std::size_t ok = ok_index(d);
      for (std::size_t i = 0; i < d.buttons.size(); ++i) {
        if (i != ok && i != d.dismiss_index && d.buttons[i] == out) return i;
      }
    }
    return d.dismiss_index;  // the cancel button, Escape or closing the dialog
  }
  return std::nullopt;
}

std::size_t show_task_dialog(const TaskDialog& d, const ProcessRunner& run) {
  if (d.buttons.empty()) return 0;
  ProcessOptions options;
  options.capture_stdout = true;
  options.timeout = std::chrono::hours(24);  // the user answers when they like
  ProcessResult result = run(zenity_command(d), options);
  if (auto answer = zenity_answer(d, result)) return *answer;
  return message_box(d);
}

}  // namespace zavrin
