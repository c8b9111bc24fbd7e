/*
 * Gives the fix functions bodies that do next to nothing: most texts come back as they went in,
 * searches find nothing and build_release ignores its intake. fix_title and strip_leftovers have
 * the same signatures as in title_fix.cpp, so one program can link only one of the two.
 */
#include "fixes/fixes.h"
#include "tags/intake.h"
namespace zavrin {
const std::vector<std::string>& store_genres() { static const std::vector<std::string> g; return g; }
TitleFixes fix_title(std::string_view title, std::string_view feat, bool e) { return {std::string(title), std::string(feat), {}, e}; }
std::optional<FeatMatch> find_feat(std::string_view) { return std::nullopt; }
std::string strip_leftovers(std::string_view t) { return std::string(t); }
bool is_shouting(std::string_view) { return false; }
std::string title_case(std::string_view t) { return std::string(t); }
std::string normalize_genre(std::string_view) { return {}; }
// The second list of names is dropped.
std::string merge_names(std::string_view a, std::string_view) { return std::string(a); }
std::string title_from_file_name(std::string_view f, std::string_view) { return std::string(f); }
Track fix_new_track(Track t, std::string_view) { return t; }
Release build_release(IntakeResult, std::string_view) { return {}; }
std::string current_utc_year() { return "1970"; }
}
