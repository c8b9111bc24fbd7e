/*
 * One background thread accepts connections on a loopback port, reads each request up to its blank
 * line, logs it and sends the response stored for its path, or a 404. A test stores responses with
 * set(), builds its URLs from base() and afterwards looks at requests() and streamed(). The table
 * and the log are shared with that thread under one mutex, while the stop flag and the byte count
 * are atomic.
 */
#pragma once
// A small HTTP/1.1 server on the loopback address for the updater's tests: it
// answers GETs from a table of canned responses, one connection at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zavrin::test {

struct CannedResponse {
  int status = 200;
  std::string body;
  std::string extra_headers;     // e.g. "Location: https://...\r\n"
  // Adds 1000 to the announced length: a 5-byte body is sent with Content-Length 1005.
  bool break_off = false;        // promise more bytes than sent, then close
  std::uint64_t stream = 0;      // then this many more bytes, no Content-Length (the close ends it)
};

class LocalServer {
 public:
  LocalServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    // The flag comes first, then the join, then the close, so the thread never polls a closed
    // descriptor.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  void set(const std::string& path, CannedResponse r) {
    std::lock_guard lock(mu_);
    table_[path] = std::move(r);
  }
  // Ends in a slash while the table's keys begin with one: base() + "a" is answered from "/a".
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::vector<std::string> requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // Bytes of streamed bodies the peer took before it closed the connection.
  std::uint64_t streamed() const { return streamed_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short timeout lets the loop notice stop_ when nobody connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      handle(c);
      ::close(c);
    }
  }

  void handle(int c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) return;
      req.append(buf, static_cast<std::size_t>(n));
    }
    // Takes what stands between "GET " and the next space: "GET /a HTTP/1.1" gives "/a". A query
    // string stays part of the key.
    std::string path = req.substr(4, req.find(' ', 4) - 4);
    CannedResponse r{404, "not here", "", false};
    {
      // The response is copied under the lock and sent without it, so a long stream does not block
      // set() or requests().
      std::lock_guard lock(mu_);
      requests_.push_back(req);
      if (auto it = table_.find(path); it != table_.end()) r = it->second;
    }
    std::size_t promised = r.body.size() + (r.break_off ? 1000 : 0);
    std::string length = r.stream ? "" : "Content-Length: " + std::to_string(promised) + "\r\n";
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\n" + length + "Connection: close\r\n" +
                       r.extra_headers + "\r\n";
    if (!send_all(c, head + r.body)) return;
    const std::string piece(64 * 1024, 'x');
    for (std::uint64_t left = r.stream; left > 0 && !stop_;) {
      // A stream of 100000 bytes goes out as 65536 and then 34464.
      std::size_t n = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
      if (!send_all(c, std::string_view(piece).substr(0, n))) return;
      streamed_ += n;
      left -= n;
    }
  }

  bool send_all(int c, std::string_view all) {
    std::size_t off = 0;
    while (off < all.size()) {
      // Without MSG_NOSIGNAL, a peer that has closed would end the test process with SIGPIPE.
      ssize_t n = ::send(c, all.data() + off, all.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> streamed_{0};
  std::mutex mu_;
  std::map<std::string, CannedResponse> table_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace zavrin::test
