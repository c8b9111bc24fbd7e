#pragma once
// Taking what identifies the user out of a text: home folders, e-mail addresses,
// disk names, song and picture file names, and the listed names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace zavrin {

// The home folder values to replace by "~" (USERPROFILE when set, then HOME),
// longest first.
std::vector<std::string> home_values(const EnvLookup& env);

// The steps in order: links decoded (a URI's %XX sequences, so that what it names
// is found), home folders, e-mail addresses (the support address itself stays), the
// disk after "/Volumes/", file names (also one standing without a folder), listed
// names (ignoring letter case and how accents are composed; a name inside a folder's
// name takes the whole folder name).
std::string redact(const std::vector<std::string>& names, std::string_view text,
                   const std::vector<std::string>& homes, std::string_view support_email);

// Each step on its own (for tests and the report).
std::string redact_uris(std::string_view text);
std::string redact_home(std::string_view text, const std::vector<std::string>& homes);
std::string redact_emails(std::string_view text, std::string_view support_email);
std::string redact_disk(std::string_view text);
std::string redact_file_names(std::string_view text);
std::string redact_names(std::string_view text, const std::vector<std::string>& names);

// The name trimmed of Unicode white space when it keeps at least 3 characters.
std::optional<std::string> clean_redaction_name(std::string_view name);
// More characters first; equal counts in byte order.
void sort_redaction_names(std::vector<std::string>& names);
// The list merged with the new names: cleaned, sorted, exact duplicates removed.
std::vector<std::string> merge_redaction_names(std::vector<std::string> list, std::vector<std::string> names);

}  // namespace zavrin
