#include "product/product.h"

#include <string>

#include "platform/folders.h"
#include "util/build_settings.h"
#include "tags/util/text.h"

namespace zavrin {

std::string product_name_lower() { return unicode_lower(product_name); }

std::filesystem::path app_data_dir() {
  const std::filesystem::path folder(std::string{product_name});
  auto usable = [](const std::optional<std::string>& v) { return v && !v->empty() && v->front() == '/'; };
  if (auto appdata = env_value("APPDATA"); usable(appdata)) return std::filesystem::path(*appdata) / folder;
  if (auto config = env_value("XDG_CONFIG_HOME"); usable(config)) return std::filesystem::path(*config) / folder;
  if (std::filesystem::path home = home_folder(); !home.empty()) return home / ".config" / folder;
  if (auto tmp = private_temp_dir(app_id())) return tmp.value() / folder;
  // No folder of our own anywhere: a path under which nothing can ever be made, so
  // nothing is kept (rather than files in whatever folder the program started in).
  return std::filesystem::path("/dev/null") / folder;
}

std::string app_id() { return std::string(build::maker_prefix) + "." + product_name_lower(); }

std::string website_url() { return std::string(build::maker_site) + "/" + product_name_lower(); }

}  // namespace zavrin
