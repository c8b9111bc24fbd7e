/*
 * Runs the update check end to end against a local HTTP server: the feed and its signature are
 * fetched, the version compared, and the installer downloaded, verified and offered. The fixture
 * points the updater's shared record at that server, a temporary folder and a fresh signing key. A
 * test serves its files first, calls ask() where the user should get an answer, runs the check,
 * then reads the state, the folder and the notices. Taking the notices empties the queue, so each
 * case starts with none waiting. Some tests call the download or the HTTP agent directly to reach
 * one rule alone.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "local_server.h"
#include "signing.h"
#include "updater/download.h"
#include "updater/feed.h"
#include "updater/http.h"
#include "updater/record.h"
#include "support/temp_dir.h"

namespace zavrin {
namespace {

namespace fs = std::filesystem;

// Encodes the raw 64 digest bytes, not their hex form, because that is what the feed's sha512
// field is compared with.
std::string sha512_b64(const std::string& data) {
  std::array<unsigned char, 64> d{};
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), d.data(), &n, EVP_sha512(), nullptr);
  return encode_base64(d);
}

// Binary mode keeps the bytes exact for comparison. A file that can't be opened reads as an empty
// string, so a missing installer shows up as a mismatch with the served one.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// GoogleTest builds a new fixture for each test, so the server, folder and key are never shared
// between tests; the updater record is global and is set up again in SetUp.
class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    wakes_ = 0;
    init_updater_record([this] { ++wakes_; }, server_.base(), dir_ / "Updates", key_.public_hex());
  }

  // Marks the user as waiting for an answer. It is called again before each check that must
  // report, and it returns void because ASSERT_TRUE needs that.
  void ask() { ASSERT_TRUE(set_update_user_asked()); }
  // Values go in as given, so a caller can add quotes or a wrong size. The top-level path repeats
  // the url, but no top-level sha512 is written.
  static std::string feed_text(const std::string& version, const std::string& url, const std::string& sha,
                               const std::string& size) {
    return "version: " + version + "\nfiles:\n  - url: " + url + "\n    sha512: " + sha + "\n    size: " + size +
           "\npath: " + url + "\n";
  }
  // The feed and its signature by `key` (the program's own key unless told).
  void serve_feed(const std::string& version, const std::string& url, const std::string& sha, const std::string& size,
                  const test::SigningKey* key = nullptr) {
    serve_signed("/latest.yml", feed_text(version, url, sha, size), key);
  }
  // Signs exactly the bytes it serves and puts the signature at the same path plus ".sig". Tests
  // that need a broken pair call this first and then replace one of the two answers.
  void serve_signed(const std::string& path, const std::string& body, const test::SigningKey* key = nullptr) {
    server_.set(path, {200, body, "", false});
    server_.set(path + ".sig", {200, (key ? *key : key_).sign(body), "", false});
  }
  // Counts every entry, leftover partial files included. The missing folder is handled first
  // because directory_iterator throws on one.
  std::size_t files_in_updates() {
    if (!fs::exists(dir_ / "Updates")) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_ / "Updates"), fs::directory_iterator()));
  }
  UpdateState state() { return updater_view().state; }

  test::LocalServer server_;
  test::TempDir tmp_{"zavrin-upd-"};
  // Initialised from tmp_, so it must stay declared after it.
  fs::path dir_ = tmp_.path();
  std::atomic<int> wakes_{0};
  test::SigningKey key_;
  // 300,009 bytes in all. The tampering test below flips byte 1000, so this must stay longer than
  // that.
  const std::string installer_ = std::string(300000, 'z') + "installer";
};

TEST_F(UpdateCheck, UpToDateAnswersOnlyWhenAsked) {
  // The feed offers the running version, so the digest "x" is never put to use: no download
  // starts.
  serve_feed("'2.0.0'", "Zavrin-2.0.0.run", "x", "1");
  check_for_update();
  EXPECT_TRUE(std::holds_alternative<UpdateIdle>(state()));
  EXPECT_TRUE(take_update_notices().empty());

  ask();
  check_for_update();
  auto notices = take_update_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], UpdateNotice::info("You’re up to date.", "Zavrin 2.0.0 is the newest version."));
  // Counts both checks together: the silent one woke nobody and the asked one woke the loop once,
  // for its single notice.
  EXPECT_EQ(wakes_, 1);
}

TEST_F(UpdateCheck, NewerVersionIsDownloadedVerifiedAndOffered) {
  // The url has a folder in it, yet the file is expected directly under Updates by its last part
  // alone.
  serve_signed("/sub/Zavrin-2.1.run", installer_);
  serve_feed("v2.1", "sub/Zavrin-2.1.run", sha512_b64(installer_), std::to_string(installer_.size()));
  ask();
  check_for_update();

  auto st = state();
  ASSERT_TRUE(std::holds_alternative<UpdateReady>(st));
  // The version is kept as the feed writes it, "v" included; the "v" is dropped only for
  // comparing.
  EXPECT_EQ(std::get<UpdateReady>(st).version, "v2.1");
  EXPECT_EQ(read_file(dir_ / "Updates" / "Zavrin-2.1.run"), installer_);
  // Only the verified installer is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "Updates"), fs::directory_iterator()), 1);

  auto notices = take_update_notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], UpdateNotice::info("Zavrin v2.1 is available.",
                                           "It’s downloading now. Zavrin asks to restart when it’s ready."));
  EXPECT_EQ(notices[1], UpdateNotice::ready("v2.1"));

  // A request carries our user agent.
  auto reqs = server_.requests();
  ASSERT_FALSE(reqs.empty());
  EXPECT_NE(reqs[0].find("User-Agent: Zavrin/2.0.0"), std::string::npos);
}

TEST_F(UpdateCheck, ReadyIsOfferedOnceUnlessAskedAgain) {
  serve_signed("/Zavrin-2.1.run", installer_);
  // A size of 0 means the feed states none: the 300,009-byte installer passes on its digest and
  // signature.
  serve_feed("2.1", "Zavrin-2.1.run", sha512_b64(installer_), "0");
  check_for_update();  // not asked: only the first ready offer
  auto notices = take_update_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], UpdateNotice::ready("2.1"));
  // The check has already made its offer, so an unasked repeat adds nothing; after ask() the same
  // call adds one notice.
  offer_install();
  EXPECT_TRUE(take_update_notices().empty());
  ask();
  offer_install();
  EXPECT_EQ(take_update_notices().size(), 1u);
}

TEST_F(UpdateCheck, FailedVerificationDeletesTheFileAndTellsTheUser) {
  // Each case spoils one value and leaves the other acceptable, so the failure can only come from
  // that one. In the second the feed promises 300,010 bytes and the server sends 300,009.
  struct Case {
    const char* name;
    std::string sha;
    std::string size;
  } cases[] = {
      {"digest differing in case", sha512_b64(installer_), "0"},
      {"size one more", sha512_b64(installer_), std::to_string(installer_.size() + 1)},
  };
  // Flip the case of one letter of the digest.
  for (char& ch : cases[0].sha) {
    if (ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 'a' + 'A');
      break;
    }
  }
  for (const auto& c : cases) {
    serve_signed("/Zavrin-2.1.run", installer_);
    serve_feed("2.1", "Zavrin-2.1.run", c.sha, c.size);
    ask();
    check_for_update();
    EXPECT_TRUE(std::holds_alternative<UpdateIdle>(state())) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "Updates"), fs::directory_iterator()), 0) << c.name;
    auto notices = take_update_notices();
    // The first notice is the announcement that a version is available, sent before the download;
    // the failure follows it.
    ASSERT_EQ(notices.size(), 2u) << c.name;
    EXPECT_EQ(notices[1], cant_check_notice()) << c.name;
  }
}

TEST_F(UpdateCheck, FeedFailures) {
  struct Case {
    const char* name;
    test::CannedResponse feed;
    const char* note;  // nullptr: no note
  } cases[] = {
      {"404", {404, "gone", "", false}, "update: the feed answered 404"},
      {"redirect not followed", {302, "", "Location: http://127.0.0.1:1/x\r\n", false}, "update: the feed answered 302"},
      {"invalid feed", {200, "version: 3\nbroken\n", "", false}, nullptr},
      {"not UTF-8", {200, "version: 3\xff\n", "", false}, nullptr},
      {"broken off", {200, "version: 3\n", "", true}, nullptr},
      {"no installer", {200, "version: 3\nfiles:\n  - url: x.exe\n", "", false}, "update: no file for this system on the feed"},
  };
  for (const auto& c : cases) {
    server_.set("/latest.yml", c.feed);
    // Every body gets a valid signature, even the bad ones, so it is the status or the content
    // that fails and not the signature. Version 3 is above 2.0.0, which lets the last case get as
    // far as choosing a file.
    server_.set("/latest.yml.sig", {200, key_.sign(c.feed.body), "", false});
    ask();
    ::testing::internal::CaptureStderr();
    check_for_update();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::holds_alternative<UpdateIdle>(state())) << c.name;
    auto notices = take_update_notices();
    // Just one notice: these checks fail before a new version is announced.
    ASSERT_EQ(notices.size(), 1u) << c.name;
    EXPECT_EQ(notices[0], cant_check_notice()) << c.name;
    if (c.note) {
      EXPECT_NE(err.find(c.note), std::string::npos) << c.name << ": " << err;
    } else {
      // Without a note the case only demands that no line with this prefix was logged.
      EXPECT_EQ(err.find("update: the feed"), std::string::npos) << c.name << ": " << err;
    }
  }
}

TEST_F(UpdateCheck, ACheckNeverStartsWhileAnotherRuns) {
  serve_feed("2.0.0", "x.run", "x", "1");
  {
    // Puts the record by hand into the state a running check would leave. The braces release the
    // mutex before the check is called.
    std::lock_guard lock(updater_mutex());
    updater_slot()->state = UpdateChecking{};
  }
  check_for_update();
  // No request at all shows that the second check gave up before fetching the feed.
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_TRUE(std::holds_alternative<UpdateChecking>(state()));
}

TEST_F(UpdateCheck, OddFileNamesAreRefusedBeforeAnythingIsTouched) {
  fs::create_directories(dir_ / "Updates");
  // Something already in the folder, which must survive all nine refusals.
  std::ofstream(dir_ / "Updates" / "keep") << "x";
  for (const char* url : {"../x.run", "/x.run", "http://evil/x.run", "a\\x.run", "-x.run", ".x.run", "x y.run",
                          "sub/", "x;rm.run"}) {
    // None of these names is served, so an error about the name rather than a 404 shows that the
    // name is judged first.
    auto r = download_update_into(dir_ / "Updates", server_.base(), url, "", 0, key_.public_hex());
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error(), std::string("odd file name ") + url);
  }
  EXPECT_TRUE(fs::exists(dir_ / "Updates" / "keep"));
}

TEST_F(UpdateCheck, DownloadEdgeCases) {
  const std::string key = key_.public_hex();
  // An empty installer is valid when its digest and signature match; length zero is no error in
  // itself.
  serve_signed("/empty.run", "");
  auto r = download_update_into(dir_ / "Updates", server_.base(), "empty.run", sha512_b64(""), 0, key);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(fs::file_size(*r), 0u);

  // A transfer that breaks off leaves nothing behind, not even its partial file.
  serve_signed("/cut.run", "partial");
  // Replaces only the body's answer. The signature and digest still fit "partial", so the broken
  // transfer is the only thing left to fail on.
  server_.set("/cut.run", {200, "partial", "", true});
  r = download_update_into(dir_ / "Updates", server_.base(), "cut.run", sha512_b64("partial"), 0, key);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(files_in_updates(), 0u);

  // Only the signature is served, so the installer itself answers 404 and the error names the
  // download.
  server_.set("/missing.run.sig", {200, key_.sign(""), "", false});
  r = download_update_into(dir_ / "Updates", server_.base(), "missing.run", "", 0, key);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "the download answered 404");
  EXPECT_EQ(files_in_updates(), 0u);
}

TEST_F(UpdateCheck, ABodyLongerThanTheFeedSaysStopsAtOnce) {
  const std::string key = key_.public_hex();
  // The digest of the first 18 bytes of long.run: cutting the body to the stated size would
  // satisfy it, so the excess itself has to be refused.
  const std::string sha = sha512_b64(std::string(18, 'x'));
  // Announced: refused from the response head, before the body.
  serve_signed("/long.run", std::string(4u << 20, 'x'));
  auto r = download_update_into(dir_ / "Updates", server_.base(), "long.run", sha, 18, key);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "larger than the 18 bytes the feed says");
  EXPECT_EQ(files_in_updates(), 0u);

  // Not announced (the end is the close): the transfer stops at the first piece
  // past the size, long before the server has sent its 256 MiB.
  server_.set("/endless.run", {200, "", "", false, 256u << 20});
  server_.set("/endless.run.sig", {200, key_.sign(""), "", false});
  r = download_update_into(dir_ / "Updates", server_.base(), "endless.run", sha, 18, key);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "larger than the 18 bytes the feed says");
  EXPECT_EQ(files_in_updates(), 0u);
  // The server may send ahead of what the client reads, because sockets buffer. The bound is
  // therefore a quarter of the 256 MiB and not 18 bytes.
  EXPECT_LT(server_.streamed(), 64u << 20) << "the download went on past the feed's size";
}

TEST_F(UpdateCheck, OnlyWhatTheBuildsKeySignedIsInstalled) {
  test::SigningKey other;
  const std::string tampered = [&] {
    std::string t = installer_;
    // Turns one 'z' into '{' and keeps the length, so a size check could not notice.
    t[1000] ^= 1;
    return t;
  }();
  struct Case {
    const char* name;
    // Run inside the loop and not up front, because all cases serve the same paths and each must
    // overwrite the one before.
    std::function<void()> serve;
    const char* note;
    bool fetched_installer;
  } cases[] = {
      {"feed signed by another key",
       [&] {
         serve_signed("/Zavrin-2.1.run", installer_, &other);
         serve_feed("2.1", "Zavrin-2.1.run", sha512_b64(installer_), "0", &other);
       },
       "update: the feed's signature doesn’t verify: the signature doesn’t match this build’s key", false},
      {"feed without a signature",
       [&] {
         serve_signed("/Zavrin-2.1.run", installer_);
         serve_feed("2.1", "Zavrin-2.1.run", sha512_b64(installer_), "0");
         server_.set("/latest.yml.sig", {404, "", "", false});
       },
       "update: the feed's signature doesn’t verify: its signature answered 404", false},
      {"feed changed after it was signed",
       [&] {
         serve_signed("/Zavrin-2.1.run", installer_);
         serve_feed("2.1", "Zavrin-2.1.run", sha512_b64(installer_), "0");
         // The signature still covers the 2.1 text, while the feed now says 2.2.
         server_.set("/latest.yml", {200, feed_text("2.2", "Zavrin-2.1.run", sha512_b64(installer_), "0"), "", false});
       },
       "update: the feed's signature doesn’t verify", false},
      {"installer with one byte changed",
       [&] {
         // The changed bytes carry a valid signature by the build's key, so the digest alone must
         // stop them.
         serve_signed("/Zavrin-2.1.run", tampered);
         serve_feed("2.1", "Zavrin-2.1.run", sha512_b64(installer_), "0");
       },
       "update: not installed: sha512 doesn’t match the feed", true},
      {"installer signed by another key, its digest in the signed feed",
       [&] {
         // Here the digest in the signed feed matches the changed bytes, so only the installer's
         // own signature can stop them.
         serve_signed("/Zavrin-2.1.run", tampered, &other);
         serve_feed("2.1", "Zavrin-2.1.run", sha512_b64(tampered), "0");
       },
       "update: not installed: the installer's signature doesn’t verify: the signature doesn’t match this build’s key",
       true},
  };
  for (const auto& c : cases) {
    c.serve();
    // The server keeps its requests across cases; only those after this point belong to the
    // current one.
    const std::size_t before = server_.requests().size();
    ask();
    ::testing::internal::CaptureStderr();
    check_for_update();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.note), std::string::npos) << c.name << ": " << log;
    EXPECT_TRUE(std::holds_alternative<UpdateIdle>(state())) << c.name;
    EXPECT_EQ(files_in_updates(), 0u) << c.name << ": the download stays";
    bool fetched = false;
    auto reqs = server_.requests();
    // The space after the name keeps requests for the ".sig" file from counting as a fetch of the
    // installer.
    for (std::size_t i = before; i < reqs.size(); ++i) fetched = fetched || reqs[i].rfind("GET /Zavrin-2.1.run ", 0) == 0;
    EXPECT_EQ(fetched, c.fetched_installer) << c.name;
    auto notices = take_update_notices();
    ASSERT_FALSE(notices.empty()) << c.name;
    // Looks at the last notice because the cases that reach the download have the availability
    // notice before it.
    EXPECT_EQ(notices.back(), cant_check_notice()) << c.name;
  }
}

TEST_F(UpdateCheck, ABuildWithoutAKeyLooksForNoUpdates) {
  // The same address is refused with an empty key and taken with "ab", so having a key at all is
  // what decides here.
  EXPECT_FALSE(chosen_feed_base(std::string("http://127.0.0.1:8080/"), ""));
  EXPECT_EQ(chosen_feed_base(std::string("http://127.0.0.1:8080/"), "ab"), std::optional<std::string>("http://127.0.0.1:8080/"));
  // And one whose record still has a feed refuses what it finds.
  init_updater_record({}, server_.base(), dir_ / "Updates", "");
  serve_signed("/Zavrin-2.1.run", installer_);
  serve_feed("2.1", "Zavrin-2.1.run", sha512_b64(installer_), "0");
  ::testing::internal::CaptureStderr();
  check_for_update();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("update: the feed's signature doesn’t verify: this build has no key to check updates with"),
            std::string::npos)
      << log;
  EXPECT_TRUE(std::holds_alternative<UpdateIdle>(state()));
  EXPECT_EQ(files_in_updates(), 0u);
}

TEST(Http, PlainHttpOnlyForTheLoopbackTestFeed) {
  test::LocalServer server;
  server.set("/latest.yml", {200, "version: 1\n", "", false});
  std::string body;
  auto ok = http_agent(5).get(server.base() + "latest.yml", text_body_sink(body, 1024));
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(body, "version: 1\n");

  // Keeps the slash after the port, so the localhost URL below would reach this same server if it
  // were let through.
  std::string port = server.base().substr(std::string("http://127.0.0.1:").size());
  body.clear();
  auto refused = http_agent(5).get("http://localhost:" + port + "latest.yml", text_body_sink(body, 1024));
  EXPECT_FALSE(refused.ok());
  // Still only the first request: the localhost URL was turned down before anything was sent.
  EXPECT_TRUE(server.requests().size() == 1u);

  body.clear();
  // The body is 11 bytes and the sink takes 4. from_sink tells this refusal from a network
  // failure.
  auto too_long = http_agent(5).get(server.base() + "latest.yml", text_body_sink(body, 4));
  ASSERT_FALSE(too_long.ok());
  EXPECT_TRUE(too_long.error().from_sink);
}

}  // namespace
}  // namespace zavrin
