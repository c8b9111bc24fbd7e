#pragma once
// The in-window menu: its entries as the view draws them and the commands run
// them. Only items count for an index (the view's MenuItem regions, the keyboard
// highlight); separators are drawn but never counted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavrin {

enum class MenuAction : std::uint8_t { NewRelease, Open, Updates, Report, About };

struct MenuEntry {
  std::optional<std::string> label;  // absent for a separator line
  std::string shortcut;              // shown at the right of the item; display only
  MenuAction action = MenuAction::Open;
  bool operator==(const MenuEntry&) const = default;
};

// The menu, top to bottom; "New Release" only while a release is open.
std::vector<MenuEntry> build_menu(bool release_open);

// The number of items (separators not counted).
std::size_t menu_item_count(bool release_open);

// The item at `index`, counting items only; none past the last item.
std::optional<MenuEntry> menu_item(bool release_open, std::size_t index);

}  // namespace zavrin
