/*
 * Builds the menu as one list and answers counts and lookups by building it again, so an index
 * fits the drawn menu only when the same release_open is passed.
 */
#include "ui/menu.h"

#include "product/product.h"

namespace zavrin {
namespace {

MenuEntry item(std::string label, MenuAction action, std::string shortcut = {}) {
  return MenuEntry{std::move(label), std::move(shortcut), action};
}

// The absent label marks the separator; its action is a filler that menu_item doesn't hand out.
MenuEntry separator() { return MenuEntry{std::nullopt, {}, MenuAction::Open}; }

}  // namespace

std::vector<MenuEntry> build_menu(bool release_open) {
  std::vector<MenuEntry> menu;
  if (release_open) menu.push_back(item("New Release", MenuAction::NewRelease));
  menu.push_back(item("Open…", MenuAction::Open, "Ctrl+O"));
  menu.push_back(separator());
  menu.push_back(item("Check for Updates…", MenuAction::Updates));
  menu.push_back(separator());
  menu.push_back(item("Report a Problem…", MenuAction::Report));
  menu.push_back(item("About " + std::string(product_name), MenuAction::About));
  return menu;
}

std::size_t menu_item_count(bool release_open) {
  std::size_t n = 0;
  for (const MenuEntry& e : build_menu(release_open)) n += e.label ? 1 : 0;
  return n;
}

// Index 2 is "Check for Updates…" with a release open but "Report a Problem…" without one, since
// "New Release" shifts the items.
std::optional<MenuEntry> menu_item(bool release_open, std::size_t index) {
  for (MenuEntry& e : build_menu(release_open)) {
    if (!e.label) continue;
    if (index == 0) return std::move(e);
    --index;
  }
  return std::nullopt;
}

}  // namespace zavrin
