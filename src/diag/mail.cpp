/*
 * Builds a mailto: link that names the saved report and tries to open it in the user's mail
 * program. The returned text tells the user what to do next, whether or not that worked.
 */
#include "diag/mail.h"

#include <fmt/format.h>

#include "platform/shell.h"
#include "util/utf8.h"

namespace zavrin {

std::string short_version(std::string_view version) {
  std::size_t first = version.find('.');
  if (first == std::string_view::npos) return std::string(version);
  // "2.10.3" is cut at its second dot to "2.10"; "2.1" has none and stays whole.
  std::size_t second = version.find('.', first + 1);
  if (second == std::string_view::npos) return std::string(version);
  return std::string(version.substr(0, second));
}

std::string report_mail_link(std::string_view support_email, std::string_view version, std::string_view file_name) {
  std::string subject = fmt::format("Zavrin report ({})", short_version(version));
  std::string body = fmt::format(
      "Please attach the report Zavrin saved in Downloads: {}.\r\n\r\n"
      "If you remember what you were doing when Zavrin stopped, write it here:\r\n\r\n",
      file_name);
  // Subject and body are encoded because their blanks and line breaks can't stand in a link as
  // they are.
  return fmt::format("mailto:{}?subject={}&body={}", support_email, utf8::percent_encode(subject),
                     utf8::percent_encode(body));
}

std::string offer_report_mail(std::string_view file_name, std::string_view support_email, std::string_view version,
                              const ProcessRunner& run, const std::function<void(std::string_view)>& note_line) {
  std::string link = report_mail_link(support_email, version, file_name);
  bool opened = false;
  if (mail_program_registered(run)) {
    note_line(fmt::format("open: {}", link));
    opened = open_with_system(link, run);
  }
  // No registered mail program and a failed opening end in the same fallback, which names the
  // address to write to.
  if (opened) return "Your report is ready in your email app. Press Send there.";
  return fmt::format("The report is in Downloads. Email it to {}.", support_email);
}

}  // namespace zavrin
