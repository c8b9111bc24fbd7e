/*
 * Makes the updater's HTTP requests with libcurl and passes each body chunk to a caller's sink.
 * http_agent picks a proxy from the environment when an agent is made, and get then sets up a
 * fresh handle per call, with a Transfer record through which the callbacks report back. A sink
 * that returns a text aborts the transfer, and that text becomes the error. Requests go over
 * HTTPS, except for the test feed on the loopback address.
 */
#include "updater/http.h"

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "util/build_settings.h"
#include "updater/record.h"
#include "tags/util/text.h"

namespace zavrin {

namespace {

// libcurl's global setup must be done once before other use; call_once keeps two threads from
// running it together.
void curl_global_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one get call shares with its callbacks. sink_error keeps the sink's own text, because
// libcurl itself would report only a generic write error.
struct Transfer {
  const BodySink* sink = nullptr;
  CURL* curl = nullptr;
  std::uint64_t bytes = 0;
  std::optional<std::string> sink_error;
  bool head_seen = false;
};

std::uint16_t current_status(CURL* curl) {
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  // A code that doesn't fit in 16 bits becomes 0, which no caller takes for a 200.
  return static_cast<std::uint16_t>(code < 0 || code > 65535 ? 0 : code);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // The blank line ends a response head (redirects have heads of their own).
  if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n')) t->head_seen = true;
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // A body implies a head, so a failure from here on counts as one after the head.
  t->head_seen = true;
  // The sink gets the status with each chunk, so it can ignore the body of an error answer.
  if (auto e = (*t->sink)(current_status(t->curl), std::string_view(data, n))) {
    t->sink_error = std::move(e);
    return CURL_WRITEFUNC_ERROR;
  }
  t->bytes += n;
  return n;
}

bool is_loopback_test_url(const std::string& url) {
  // The one address allowed over plain HTTP: the validated test feed.
  std::size_t slash = url.find('/', std::string("http://127.0.0.1:").size());
  if (slash == std::string::npos) return false;
  return test_feed_base(url.substr(0, slash + 1)).has_value();
}

}  // namespace

BodySink text_body_sink(std::string& out, std::uint64_t limit) {
  // Holds a reference to out, which must outlive the sink. A chunk that would pass the limit is
  // refused whole: with 1000 of 1024 bytes filled, 30 more add nothing. The status is ignored, so
  // callers must check it before they use the text.
  return [&out, limit](std::uint16_t, std::string_view chunk) -> std::optional<std::string> {
    if (out.size() + chunk.size() > limit) return std::string("the answer is too long");
    out.append(chunk);
    return std::nullopt;
  };
}

std::optional<std::string> process_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  // A variable that is set but empty gives an empty text, not none; select_proxy relies on the
  // difference.
  return std::string(v);
}

bool is_usable_proxy(std::string_view value) {
  if (value.empty()) return false;
  curl_global_once();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u) return false;
  std::string text(value);
  // A bare "host:3128" gets a guessed scheme. The second flag lets through schemes that libcurl
  // has no transfer protocol for, such as socks5; the list below then decides.
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  if (ok) {
    static const std::array<std::string_view, 6> schemes = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
    std::string s = unicode_lower(scheme);
    ok = false;
    for (auto k : schemes) ok = ok || s == k;
  }
  // Either pointer may still be null after a failed lookup, which curl_free accepts.
  curl_free(scheme);
  curl_free(host);
  return ok;
}

ProxyChoice select_proxy(const EnvLookup& env) {
  ProxyChoice choice;
  // The first usable value wins, and one that is empty or malformed passes the turn to the next
  // name.
  for (const char* name : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"}) {
    auto v = env(name);
    if (v && is_valid_utf8(*v) && is_usable_proxy(*v)) {
      choice.proxy = *v;
      break;
    }
  }
  auto no = env("NO_PROXY");
  // An empty NO_PROXY counts as set, so the lower-case name isn't consulted.
  if (!no || !is_valid_utf8(*no)) no = env("no_proxy");
  if (no && is_valid_utf8(*no)) choice.no_proxy = *no;
  return choice;
}

std::string user_agent() { return std::string("Zavrin/") + build::version; }

HttpAgent::HttpAgent(std::uint64_t timeout_seconds, ProxyChoice proxy)
    : timeout_seconds_(timeout_seconds), proxy_(std::move(proxy)) {}

// The environment is read here, so an agent keeps its proxy even if the variables change later.
HttpAgent http_agent(std::uint64_t timeout_seconds) { return HttpAgent(timeout_seconds, select_proxy(process_env)); }

Result<HttpResponse, HttpError> HttpAgent::get(const std::string& url, const BodySink& sink,
                                               std::uint64_t max_body) const {
  curl_global_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return err(HttpError{"the HTTP client could not start", false, false});
  CURL* c = curl.get();
  Transfer t;
  t.sink = &sink;
  t.curl = c;
  std::array<char, CURL_ERROR_SIZE> errbuf{};
  const std::string agent = user_agent();
  // Decides three settings together: whether redirects are followed, and whether the first request
  // must be HTTP or HTTPS. A plain HTTP url other than the test feed's is refused by libcurl.
  const bool plain_ok = is_loopback_test_url(url);

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  // The loopback test feed answers itself; it is never followed elsewhere.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, plain_ok ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, plain_ok ? "http" : "https");
  // A redirect never leaves HTTPS for plain HTTP.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Bounds the whole transfer, redirects included, not just the wait for a connection.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(timeout_seconds_));
  // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf.data());
  // Our own proxy choice, in our order; an empty text switches libcurl's off.
  curl_easy_setopt(c, CURLOPT_PROXY, proxy_.proxy ? proxy_.proxy->c_str() : "");
  // Set even when empty, as libcurl would otherwise read the no_proxy variable itself.
  curl_easy_setopt(c, CURLOPT_NOPROXY, proxy_.no_proxy.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  // 0 means no limit; a value beyond the signed 64-bit range can't be passed on and sets none
  // either.
  if (max_body > 0 && max_body <= static_cast<std::uint64_t>(INT64_MAX))
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body));

  CURLcode rc = curl_easy_perform(c);
  // Tested before rc, since an abort by the sink also makes the transfer fail and its own text
  // says why.
  if (t.sink_error) return err(HttpError{*t.sink_error, true, true});
  if (rc != CURLE_OK) {
    std::string message = errbuf[0] ? std::string(errbuf.data()) : std::string(curl_easy_strerror(rc));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    // The proxy address may carry credentials: never let it reach a log line.
    if (proxy_.proxy && !proxy_.proxy->empty() && message.find(*proxy_.proxy) != std::string::npos)
      message = curl_easy_strerror(rc);
    // The last flag lets the download put its own "larger than" text in place of libcurl's.
    return err(HttpError{message, false, t.head_seen, rc == CURLE_FILESIZE_EXCEEDED});
  }
  return HttpResponse{current_status(c), t.bytes};
}

}  // namespace zavrin
