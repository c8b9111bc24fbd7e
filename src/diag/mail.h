#pragma once
// The report's e-mail hand-off: a prepared mailto: link to support.
#include <functional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace zavrin {

// The version up to its second "." ("2.0.0" gives "2.0").
std::string short_version(std::string_view version);
std::string report_mail_link(std::string_view support_email, std::string_view version, std::string_view file_name);

// Opens the link when a mail program is registered (noting "open: {link}");
// gives the toast text.
std::string offer_report_mail(std::string_view file_name, std::string_view support_email, std::string_view version,
                              const ProcessRunner& run, const std::function<void(std::string_view)>& note_line);

}  // namespace zavrin
