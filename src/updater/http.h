#pragma once
// The HTTP client of the updater (libcurl): one fresh client per use, a time
// limit for each request as a whole, the proxy chosen from the environment,
// certificates always verified, and HTTPS only (plain HTTP just for the
// loopback test feed).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace zavrin {

struct HttpError {
  std::string message;
  bool from_sink = false;  // the body sink refused the body (too long, not writable…)
  bool after_head = false;  // the response head had arrived (the body broke off)
  bool too_large = false;   // the announced body was longer than the caller's limit
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::uint64_t body_bytes = 0;
};

// Receives the body piecewise with the response's status; returns an error
// text to stop the transfer.
using BodySink = std::function<std::optional<std::string>(std::uint16_t status, std::string_view chunk)>;

// Collects a body as text, refusing more than `limit` bytes.
BodySink text_body_sink(std::string& out, std::uint64_t limit);

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_env(const char* name);

struct ProxyChoice {
  std::optional<std::string> proxy;  // none: connect directly
  std::string no_proxy;              // hosts reached without the proxy
  bool operator==(const ProxyChoice&) const = default;
};
// ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY, http_proxy: the
// first set, valid Unicode and a proxy address the client accepts.
ProxyChoice select_proxy(const EnvLookup& env);
bool is_usable_proxy(std::string_view value);

class HttpAgent {
 public:
  HttpAgent(std::uint64_t timeout_seconds, ProxyChoice proxy);
  // GET of an absolute address; every status is a response. A `max_body` above 0
  // refuses, before any of it arrives, a body whose announced length is longer.
  Result<HttpResponse, HttpError> get(const std::string& url, const BodySink& sink, std::uint64_t max_body = 0) const;

 private:
  std::uint64_t timeout_seconds_;
  ProxyChoice proxy_;
};

HttpAgent http_agent(std::uint64_t timeout_seconds);

// "Zavrin/2.0.0"
std::string user_agent();

}  // namespace zavrin
