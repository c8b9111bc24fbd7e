#include "ui/menu.h"

#include "product/product.h"

namespace zavrin {

std::vector<MenuEntry> build_menu(bool release_open) {
  std::vector<MenuEntry> menu;
  if (release_open) menu.push_back({"New Release", "", MenuAction::NewRelease});
  menu.push_back({"Open\u2026", "Ctrl+O", MenuAction::Open});
  menu.push_back({std::nullopt, "", MenuAction::Open});
  menu.push_back({"Check for Updates\u2026", "", MenuAction::Updates});
  menu.push_back({std::nullopt, "", MenuAction::Open});
  menu.push_back({"Report a Problem\u2026", "", MenuAction::Report});
  menu.push_back({"About " + std::string(product_name), "", MenuAction::About});
  return menu;
}

}  // namespace zavrin
