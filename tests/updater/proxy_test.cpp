/*
 * Runs select_proxy on made-up environments and compares the chosen proxy and the bypass list,
 * then checks the user agent string.
 */
#include <gtest/gtest.h>

#include <map>

#include "updater/http.h"

namespace zavrin {
namespace {

// The lookup keeps its own copy of the map. An unset variable gives nullopt and an empty one gives
// "", two cases that select_proxy is tested on separately.
EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// ALL_PROXY goes before HTTPS_PROXY, and a value that is empty, malformed, not UTF-8 or of another
// scheme such as ftp is passed over for the next variable.
TEST(Proxy, FirstUsableVariableInOrder) {
  struct Case {
    std::map<std::string, std::string> env;
    ProxyChoice want;
  } cases[] = {
      {{}, {std::nullopt, ""}},
      {{{"NO_PROXY", "example.com"}}, {std::nullopt, "example.com"}},
      {{{"HTTPS_PROXY", "::not a proxy::"}, {"HTTP_PROXY", "http://proxy.local:3128"}},
       {std::string("http://proxy.local:3128"), ""}},
      {{{"ALL_PROXY", "socks5h://s:1080"}, {"HTTPS_PROXY", "http://b:1"}}, {std::string("socks5h://s:1080"), ""}},
      {{{"all_proxy", ""}, {"https_proxy", "proxy2:8080"}}, {std::string("proxy2:8080"), ""}},
      {{{"HTTP_PROXY", "ftp://x:21"}}, {std::nullopt, ""}},
      {{{"HTTP_PROXY", "http://\xff\xfe:1"}, {"http_proxy", "http://ok:1"}}, {std::string("http://ok:1"), ""}},
      {{{"NO_PROXY", "\xff"}, {"no_proxy", "a,b"}}, {std::nullopt, "a,b"}},
      {{{"NO_PROXY", "upper"}, {"no_proxy", "lower"}}, {std::nullopt, "upper"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(select_proxy(env_of(c.env)), c.want) << (c.want.proxy ? *c.want.proxy : "direct");
  }
}

TEST(Proxy, UserAgent) { EXPECT_EQ(user_agent(), "Zavrin/2.0.0"); }

}  // namespace
}  // namespace zavrin
