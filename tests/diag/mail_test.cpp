/*
 * Checks the texts and commands that hand a saved report to the desktop: percent-encoding, the
 * mailto link, the offer to mail it, and opening or revealing files. No program is started: each
 * ProcessRunner here is a lambda that looks at the argument list and answers with a made-up
 * ProcessResult. The lambdas capture the test's variables by reference, so a changed exit code
 * takes effect on the next call. The expected commands are those of a Linux desktop.
 */
#include <gtest/gtest.h>

#include "diag/mail.h"
#include "util/utf8.h"
#include "platform/shell.h"

namespace zavrin::test {
namespace {

struct EncodeCase {
  const char* text;
  const char* encoded;
};
class PercentEncode : public ::testing::TestWithParam<EncodeCase> {};
TEST_P(PercentEncode, UnreservedBytesStay) { EXPECT_EQ(utf8::percent_encode(GetParam().text), GetParam().encoded); }
// Encoding works on UTF-8 bytes, not characters: é is the two bytes C3 A9 and gives two escapes. A
// space must become %20, because a plus in a mailto link stands for itself.
INSTANTIATE_TEST_SUITE_P(Table, PercentEncode,
                         ::testing::Values(EncodeCase{"a b", "a%20b"}, EncodeCase{"a+b", "a%2Bb"},
                                           EncodeCase{"\xC3\xA9", "%C3%A9"}, EncodeCase{"-._~", "-._~"},
                                           EncodeCase{"\r\n", "%0D%0A"}, EncodeCase{"", ""},
                                           EncodeCase{"&=?#%/", "%26%3D%3F%23%25%2F"}));

// At most the first two dot-separated parts are kept and nothing is padded, so "7" stays "7".
TEST(Mail, ShortVersion) {
  EXPECT_EQ(short_version("2.0.0"), "2.0");
  EXPECT_EQ(short_version("1.2.3.4"), "1.2");
  EXPECT_EQ(short_version("3.1"), "3.1");
  EXPECT_EQ(short_version("7"), "7");
}

// The address and the link's own separators stay bare; subject and body are encoded, with line
// breaks as CRLF (%0D%0A), as mailto bodies require. The subject shows the short version, 2.0 for
// 2.0.0.
TEST(Mail, LinkCarriesEncodedSubjectAndBody) {
  EXPECT_EQ(report_mail_link("support@zavrin.app", "2.0.0", "Zavrin report 2024-06-10.txt"),
            "mailto:support@zavrin.app?subject=Zavrin%20report%20%282.0%29&body="
            "Please%20attach%20the%20report%20Zavrin%20saved%20in%20Downloads%3A%20Zavrin%20report%202024-06-10.txt."
            "%0D%0A%0D%0AIf%20you%20remember%20what%20you%20were%20doing%20when%20Zavrin%20stopped%2C%20write%20it"
            "%20here%3A%0D%0A%0D%0A");
}

// What the fake helpers answer: xdg-mime's output and exit code, xdg-open's exit code.
struct MailCase {
  const char* name;
  bool mime_starts;
  const char* mime_output;
  int mime_exit;
  int open_exit;
  // Takes precedence over open_exit: the fake then reports exit code -1.
  bool open_times_out;
  bool expect_open;
  // Separate from expect_open because xdg-open can be run and still fail, as in nothing_opens_it.
  bool opened_toast;
};
class OfferMail : public ::testing::TestWithParam<MailCase> {};

TEST_P(OfferMail, OpensOnlyWithAMailProgramAndSaysWhatHappened) {
  const MailCase& c = GetParam();
  std::vector<std::vector<std::string>> commands;
  std::vector<std::string> notes;
  ProcessRunner run = [&](const std::vector<std::string>& argv, const ProcessOptions& options) {
    commands.push_back(argv);
    ProcessResult r;
    EXPECT_GT(options.timeout.count(), 0);
    if (argv[0] == "xdg-mime") {
      // The default program's name arrives on stdout, so without capturing it there would be
      // nothing to judge.
      EXPECT_TRUE(options.capture_stdout);
      r.started = c.mime_starts;
      r.output = c.mime_output;
      r.exit_code = c.mime_exit;
    } else if (argv[0] == "xdg-open") {
      EXPECT_EQ(options.on_timeout, OnTimeout::Leave);  // never kill what it started
      r.started = true;
      r.timed_out = c.open_times_out;
      r.exit_code = c.open_times_out ? -1 : c.open_exit;
    }
    return r;
  };
  std::string toast = offer_report_mail("R.txt", "support@zavrin.app", "2.0.0", run,
                                        [&](std::string_view t) { notes.emplace_back(t); });
  ASSERT_GE(commands.size(), 1u);
  EXPECT_EQ(commands[0], (std::vector<std::string>{"xdg-mime", "query", "default", "x-scheme-handler/mailto"}));
  if (c.expect_open) {
    ASSERT_EQ(commands.size(), 2u);
    ASSERT_EQ(commands[1].size(), 2u);
    EXPECT_EQ(commands[1][0], "xdg-open");
    EXPECT_EQ(commands[1][1], report_mail_link("support@zavrin.app", "2.0.0", "R.txt"));
    // The note is expected whatever xdg-open answers, even with exit code 4 in nothing_opens_it.
    EXPECT_EQ(notes, (std::vector<std::string>{"open: " + commands[1][1]}));
  } else {
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_TRUE(notes.empty());
  }
  EXPECT_EQ(toast, c.opened_toast ? "Your report is ready in your email app. Press Send there."
                                  : "The report is in Downloads. Email it to support@zavrin.app.");
}

// A lone line feed counts as no default program, and a failing exit code outweighs a printed name.
// A timed-out opener counts as opened, since it may still be running the mail program. The names
// become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OfferMail,
    ::testing::Values(MailCase{"registered_and_opened", true, "thunderbird.desktop\n", 0, 0, false, true, true},
                      MailCase{"opener_still_busy", true, "mutt.desktop", 0, 0, true, true, true},
                      MailCase{"nothing_opens_it", true, "thunderbird.desktop\n", 0, 4, false, true, false},
                      MailCase{"no_default", true, "\n", 0, 0, false, false, false},
                      MailCase{"query_fails", true, "x.desktop", 1, 0, false, false, false},
                      MailCase{"no_xdg_mime", false, "", -1, 0, false, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Shell, RevealAsksTheFileManagerThenFallsBackToTheFolder) {
  std::vector<std::vector<std::string>> commands;
  int gdbus_exit = 0;
  ProcessRunner run = [&](const std::vector<std::string>& argv, const ProcessOptions&) {
    commands.push_back(argv);
    ProcessResult r;
    r.started = true;
    r.exit_code = argv[0] == "gdbus" ? gdbus_exit : 0;
    return r;
  };
  EXPECT_TRUE(reveal_file("/tmp/It's a \"report\" 50%.txt", run));
  ASSERT_EQ(commands.size(), 1u);
  // The path sits in a single-quoted string inside gdbus's array argument, so a bare apostrophe
  // would end that string early; %27 prevents this.
  EXPECT_EQ(commands[0],
            (std::vector<std::string>{"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1",
                                      "--object-path", "/org/freedesktop/FileManager1", "--method",
                                      "org.freedesktop.FileManager1.ShowItems",
                                      "['file:///tmp/It%27s%20a%20%22report%22%2050%25.txt']", ""}));
  // With gdbus failing, the containing folder is opened instead. Clearing the list first puts the
  // new gdbus call at index 0 and the fallback at index 1.
  gdbus_exit = 1;
  commands.clear();
  EXPECT_TRUE(reveal_file("/tmp/x/r.txt", run));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1], (std::vector<std::string>{"xdg-open", "/tmp/x"}));
}

TEST(Shell, OpenReportsWhetherItWorked) {
  int exit_code = 0;
  bool started = true;
  ProcessRunner run = [&](const std::vector<std::string>& argv, const ProcessOptions&) {
    EXPECT_EQ(argv.size(), 2u);
    ProcessResult r;
    r.started = started;
    r.exit_code = exit_code;
    return r;
  };
  // The whole string has to travel as one argument; the size check in the runner would fail if it
  // were split at its spaces.
  EXPECT_TRUE(open_with_system("https://zavrin.app/; rm -rf ~", run));
  exit_code = 3;
  EXPECT_FALSE(open_with_system("x", run));
  started = false;
  EXPECT_FALSE(open_with_system("x", run));
  EXPECT_FALSE(open_with_system("", run));
}

}  // namespace
}  // namespace zavrin::test
