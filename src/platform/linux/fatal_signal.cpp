/*
 * Leaves a trace of a crash by signal: a line appended to a log and a fatal mark put into a JSON
 * record file. install_fatal_signal_handlers fills fixed global buffers with paths and names first
 * and registers on_signal last, because a handler must not allocate and needs them ready. The
 * first signal runs record, which has mark_record_text build the marked text; then the earlier
 * handler gets the signal. g_recorded keeps a second report from being written, and
 * mark_fatal_recorded sets it for failures reported elsewhere.
 */
#include "platform/fatal_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

namespace zavrin {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Indexed by signal number, so the numbers in kSignals have to stay below 32.
struct sigaction g_old[32];
char g_log_path[4096];
char g_record_path[4096];
char g_record_temp[4096];  // beside the record: the mark is a whole new file renamed over it
std::atomic<bool> g_recorded{false};
char g_in[65536];
char g_out[65536 + 32];
char g_line[512];
std::thread::id g_main_thread;
char g_main_os_name[17];

struct Buf {
  char* p;
  unsigned long cap;
  unsigned long n = 0;
  void put(const char* s) {
    while (*s && n < cap) p[n++] = *s++;
  }
  void put(char c) {
    if (n < cap) p[n++] = c;
  }
  // Digits come out lowest first, so they are collected in reverse, padded with zeros to the width
  // and put out backwards: 7 with width 2 gives 07. Negative values become 0.
  void num(long v, int width) {
    char digits[24];
    int k = 0;
    if (v < 0) v = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0 && k < 23);
    while (k < width) digits[k++] = '0';
    while (k > 0) put(digits[--k]);
  }
};

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void put_time(Buf& b) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  long secs = ts.tv_sec < 0 ? 0 : ts.tv_sec;
  long days = secs / 86400, rest = secs % 86400;
  // Calendar arithmetic by hand, since the library's time conversions are not meant for signal
  // handlers. Years are counted from 1 March, which puts the leap day last. For day 0, z is
  // 719468, era 4, doe 135080, yoe 369 and doy 306; mp is then 10, which gives day 1 of month 1,
  // and the January correction below turns 1969 into 1970.
  long z = days + 719468, era = z / 146097, doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  b.num(y, 4), b.put('-'), b.num(m, 2), b.put('-'), b.num(d, 2), b.put(' ');
  b.num(rest / 3600, 2), b.put(':'), b.num(rest % 3600 / 60, 2), b.put(':'), b.num(rest % 60, 2), b.put('Z');
}

bool is_regular(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void write_all(int fd, const char* p, unsigned long n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<unsigned long>(w);
  }
}

void record(int sig) {
  if (g_log_path[0]) {
    Buf b{g_line, sizeof g_line - 1};
    put_time(b);
    b.put(" fatal  signal ");
    b.put(signal_name(sig));
    b.put(" (thread ");
    // The OS name (prctl is a plain system call); the thread-local name of the
    // thread helper might allocate on first touch, which a handler must not do.
    char os_name[17] = {};
    ::prctl(PR_GET_NAME, os_name, 0, 0, 0);
    if (std::this_thread::get_id() == g_main_thread) {
      b.put("main");
    } else if (os_name[0] == 0 || std::strcmp(os_name, g_main_os_name) == 0) {
      b.put("?");  // unnamed: it carries the name it inherited
    } else {
      b.put(os_name);
    }
    b.put(")\n");
    // Never through a planted link, never waiting on a FIFO.
    int fd = ::open(g_log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd >= 0) {
      if (is_regular(fd)) write_all(fd, g_line, b.n);
      ::close(fd);
    }
  }
  if (g_record_path[0]) {
    int fd = ::open(g_record_path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    if (!is_regular(fd)) {
      ::close(fd);
      return;
    }
    unsigned long n = 0;
    ssize_t got;
    while (n < sizeof g_in && (got = ::read(fd, g_in + n, sizeof g_in - n)) > 0) n += static_cast<unsigned long>(got);
    ::close(fd);
    // A full buffer means the file may go on past it, and marking a cut-off text would lose the
    // rest.
    if (n == 0 || n == sizeof g_in) return;
    unsigned long len = mark_record_text(g_in, n, g_out, sizeof g_out);
    if (len == 0 || !g_record_temp[0]) return;
    const int create = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    fd = ::open(g_record_temp, create, 0600);
    // O_EXCL refuses a name that is already taken. A leftover from an earlier process with the
    // same process number is removed and the create tried once more.
    if (fd < 0 && errno == EEXIST && ::unlink(g_record_temp) == 0) fd = ::open(g_record_temp, create, 0600);
    if (fd < 0) return;
    write_all(fd, g_out, len);
    ::fsync(fd);
    ::close(fd);
    if (::rename(g_record_temp, g_record_path) != 0) ::unlink(g_record_temp);
  }
}

void on_signal(int sig, siginfo_t* info, void*) {
  int saved = errno;
  // The exchange lets one caller through, so a second crash, in another thread or inside record
  // itself, does not write over the shared buffers.
  if (!g_recorded.exchange(true)) record(sig);
  // Hand the signal on: a fault returns to the faulting instruction, which then
  // meets the earlier handler; a sent signal is raised again.
  if (sig > 0 && sig < 32) ::sigaction(sig, &g_old[sig], nullptr);
  // A sent signal or an abort would not come back by itself. The signal is blocked while its
  // handler runs, so the raised one arrives after the return and meets the restored handler.
  if (sig == SIGABRT || !info || info->si_code <= 0) ::raise(sig);
  errno = saved;
}

}  // namespace

// Returns the length written to out, or 0 when there is nothing to write: no object, already
// marked, or too long for cap. For {"a":1,"z":2} the key a sorts before fatal and z after it, so
// at becomes 7 and the result is {"a":1,"fatal":true,"z":2}. Trailing white space is not copied.
unsigned long mark_record_text(const char* in, unsigned long n, char* out, unsigned long cap) {
  while (n > 0 && (in[n - 1] == ' ' || in[n - 1] == '\n' || in[n - 1] == '\r' || in[n - 1] == '\t')) --n;
  if (n < 2 || in[0] != '{' || in[n - 1] != '}') return 0;
  // Walk the members of the (compact) object and insert before the first key
  // that sorts after "fatal", so the keys stay in byte order.
  static const char fatal_key[] = "fatal";
  unsigned long at = n - 1;  // default: before the closing brace
  unsigned long i = 1;
  bool has_members = n > 2;
  while (has_members && i < n - 1) {
    if (in[i] != '"') return 0;  // not compact JSON of ours: leave it alone
    unsigned long key_start = i + 1, k = key_start;
    while (k < n && in[k] != '"') k += (in[k] == '\\') ? 2 : 1;
    if (k >= n) return 0;
    unsigned long key_len = k - key_start;
    unsigned long common = key_len < 5 ? key_len : 5;
    int cmp = std::memcmp(in + key_start, fatal_key, common);
    // With equal leading bytes the shorter key sorts first: fat comes before fatal, fatally after
    // it.
    if (cmp == 0) cmp = key_len < 5 ? -1 : (key_len > 5 ? 1 : 0);
    if (cmp == 0) return 0;  // already marked
    if (cmp > 0) {
      at = i;
      break;
    }
    // Skip ':' and the value up to the next top-level ',' or the closing brace.
    unsigned long v = k + 1;
    if (v >= n || in[v] != ':') return 0;
    ++v;
    int depth = 0;
    bool in_string = false;
    for (; v < n - 1; ++v) {
      char c = in[v];
      if (in_string) {
        if (c == '\\') ++v;
        else if (c == '"') in_string = false;
        continue;
      }
      if (c == '"') in_string = true;
      else if (c == '{' || c == '[') ++depth;
      else if (c == '}' || c == ']') --depth;
      else if (c == ',' && depth == 0) break;
    }
    if (v >= n - 1) {
      at = n - 1;
      break;
    }
    i = v + 1;  // the next member's key
  }
  const char* insert;
  if (!has_members) insert = "\"fatal\":true";
  else if (at == n - 1) insert = ",\"fatal\":true";
  else insert = "\"fatal\":true,";
  unsigned long ins = std::strlen(insert);
  if (n + ins > cap) return 0;
  std::memcpy(out, in, at);
  std::memcpy(out + at, insert, ins);
  std::memcpy(out + at + ins, in + at, n - at);
  return n + ins;
}

void mark_fatal_recorded() { g_recorded.store(true); }

void install_fatal_signal_handlers(const std::string& log_path, const std::string& record_path) {
  if (log_path.size() >= sizeof g_log_path || record_path.size() >= sizeof g_record_path) return;
  std::memcpy(g_log_path, log_path.c_str(), log_path.size() + 1);
  std::memcpy(g_record_path, record_path.c_str(), record_path.size() + 1);
  const std::filesystem::path record(record_path);
  const std::string temp =
      (record.parent_path() / ("." + record.filename().string() + "." + std::to_string(::getpid()) + ".fatal.tmp"))
          .string();
  // If the name does not fit, g_record_temp stays empty and record skips the mark, while the log
  // line is still written.
  if (temp.size() < sizeof g_record_temp) std::memcpy(g_record_temp, temp.c_str(), temp.size() + 1);
  g_main_thread = std::this_thread::get_id();
  ::prctl(PR_GET_NAME, g_main_os_name, 0, 0, 0);
  for (int sig : kSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = &on_signal;
    sigemptyset(&sa.sa_mask);
    // SA_ONSTACK runs the handler on the thread's alternate stack if it has one; after a stack
    // overflow the normal stack has no room for it.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigaction(sig, &sa, &g_old[sig]);
  }
}

}  // namespace zavrin
