#pragma once
// The in-window menu's entries: the view draws them, the shell runs their actions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavrin {

// What a menu item runs.
enum class MenuAction : std::uint8_t { NewRelease = 0, Open = 1, Updates = 2, Report = 3, About = 4 };

struct MenuEntry {
  std::optional<std::string> label;  // absent for a separator line
  std::string shortcut;              // shown at the item's right; empty for none
  MenuAction action = MenuAction::Open;
};

// Top to bottom: "New Release" (only with a release open), "Open…" (Ctrl+O), a
// separator, "Check for Updates…", a separator, "Report a Problem…", "About Zavrin".
std::vector<MenuEntry> build_menu(bool release_open);

}  // namespace zavrin
