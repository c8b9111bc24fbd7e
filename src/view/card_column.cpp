/*
 * Draws the card column for the current selection and builds the row lists its cards show.
 * draw_card_column sets the clip, slide and scroll, then hands over to one Column method per kind
 * of selection. Each method stacks panels downwards from ty and returns the last one's bottom,
 * from which the content height is taken. The row builders draw nothing: they turn release data
 * into CardRows, which rows_panel measures and draws. Panels stand 24 apart with a join drawn
 * across the gap, so a change to a panel's height must reach the offsets below it.
 */
#include "view/card_column.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "widgets/focus_ring.h"
#include "widgets/regions.h"
#include "widgets/title_input.h"
#include "widgets/field_row.h"
#include "cover/decode.h"
#include "view/cover_view.h"
#include "text/engine.h"
#include "ui/focus_route.h"
#include "ui/palette.h"
#include "ui/state.h"
#include "view/ease.h"
#include "view/paint.h"
#include "view/track_row.h"

namespace zavrin {

namespace {

// A row that can be edited under `id`. An empty value is passed on as it is, together with the
// placeholder.
CardRow field(std::string value, const char* placeholder, const char* label, FieldId id, bool tabular = false,
              bool dim = false) {
  FieldRow row;
  row.value = std::move(value);
  row.placeholder = placeholder;
  row.label = label;
  row.tabular = tabular ? 1 : 0;
  row.dim = dim ? 1 : 0;
  row.field = id;
  return CardRow::Field{std::move(row)};
}

CardRow spacer(double h = 8) { return CardRow::Spacer{h}; }

// Ends a card's short list with the details switch; true when the longer list goes on.
bool more_details_follow(CardRows& rows, bool more) {
  // The row builders return at once on false, so in the short list the negative spacer is the last
  // row.
  rows.push_back(CardRow::More{});
  rows.push_back(spacer(more ? 8 : -16));
  return more;
}

// What every card draws with: the column's content edge and the card's clip.
struct Column {
  TextEngine& text;
  const UiState& state;
  ViewFrame& frame;
  Scene& scene;
  double scale;
  Rect clip;   // the card rectangle C
  double cx;   // content x, sliding in
  double ty;   // content top, scrolled
  std::vector<HitRegion>& regions;

  TextEngine& te() { return text; }
  const UiState& ui() { return state; }

  void panel(Rect r) { fill_shape(scene, palette::panel, capped_round(r, 24)); }

  // A panel of rows from `top`, joined below the panel ending at `top` − 24; returns its bottom.
  double rows_panel(double top, const CardRows& rows) {
    // The join fills the 24 between the two panels, so callers must pass a top exactly 24 below
    // the previous bottom.
    draw_panel_join(scene, cx, top - 24, 480);
    // 52 is the padding of 26 above and 26 below the rows, matching the top + 26 they are drawn
    // from.
    const double bottom = top + card_height(te(), rows, ui()) + 52;
    panel(Rect{cx, top, cx + 480, bottom});
    draw_track_card(te(), frame, rows, ui(), cx + 16, top + 26, clip);
    return bottom;
  }

  double one_track(const Release& release, const Track& track);
  double release_card(const Release& release);
  double many_tracks(const Release& release, const std::vector<std::uint32_t>& ids);
};

// The title panel, the detail rows and, after a failed save, a panel with the error.
double Column::one_track(const Release& release, const Track& track) {
  const UiState& u = ui();
  // While the title is being edited the live text counts, not the stored title, so the colour box
  // comes and goes as the user types.
  const std::string_view typed = u.focus == FieldId::TrackTitle ? std::string_view(u.edit.text) : std::string_view(track.title);
  // A title of nothing but white space counts as none.
  const bool has_title = !trim_white_space_view(typed).empty();
  const bool offer = offers_title_suggestion(u, track);
  // 124 is the 72-high input with 26 above and below. The file name line moves the input down by
  // 34, giving 158. With a suggestion under that, the pill ends at 60 + 120 = 180 and leaves 30
  // below it.
  const double h = offer ? 210 : track.title_missing ? 158 : 124;
  panel(Rect{cx, ty, cx + 480, ty + h});

  double f = ty + 26;
  if (track.title_missing) {
    band_text(te(), scene, ellipsize(te(), track.file_name, 14, 0, 432), cx + 24, ty + 26, 18, 14, 0, false,
              palette::secondary);
    f = ty + 60;
  }
  std::optional<Color> box;
  if (has_title) box = track_color(track.color_slot);
  draw_title_input(te(), frame, u, FieldId::TrackTitle, track.title, "Give it a title",
                   Rect{cx + 16, f, cx + 464, f + 72}, box, clip);

  if (offer) {
    const std::string& s = track.title_suggestion;
    const double w = text_layout(te(), s, 16, 0, false)->width;
    // The text's width plus 14 on either side; the text itself starts at cx + 38.
    const Rect pill{cx + 24, f + 84, cx + 52 + w, f + 120};
    fill_shape(scene, u.hovered.kind == PlaceKind::TitleSuggestion ? palette::control_hot : palette::control,
               capped_round(pill, 18));
    band_text(te(), scene, s, cx + 38, f + 92.5, 19, 16, 0, false, palette::text);
    draw_focus_ring(frame, u, Place::of(PlaceKind::TitleSuggestion), capped_round(pill, 18));
    // The region is cut to the card, so a pill scrolled partly out of view takes no clicks outside
    // it.
    add_region(regions, pill, clip, Place::of(PlaceKind::TitleSuggestion));
    add_label(frame, Place::of(PlaceKind::TitleSuggestion), clip_region(pill, clip), "Use " + s);
  }

  double bottom = rows_panel(ty + h + 24, one_track_rows(release, track, u.more_details));

  if (!track.save_error.empty()) {
    draw_panel_join(scene, cx, bottom, 480);
    const double r = bottom + 24;
    // The wrap width, size and line height must be the same here as in draw_wrapped_text below, or
    // the panel won't fit its text.
    const double text_h = wrapped_text_height(te(), track.save_error, 432, 20, 24);
    // 84 is the 58 above the message, heading included, and 26 below it.
    bottom = r + text_h + 84;
    panel(Rect{cx, r, cx + 480, bottom});
    band_text(te(), scene, "Not saved", cx + 16, r + 26, 24, 20, 0, false, palette::text);
    draw_wrapped_text(te(), scene, track.save_error, cx + 16, r + 58, 432, 20, 24, palette::secondary);
  }
  return bottom;
}

// A square cover panel, the title panel and the release's rows. Without a cover the area shows a
// plus and an invitation to add one.
double Column::release_card(const Release& release) {
  const UiState& u = ui();
  std::string note;
  if (release.cover) {
    // The refusal reason is one value for the whole cover store, so it is read just when this very
    // cover was refused. Other refusals keep the ordinary size note.
    const bool too_large = u.covers.refused(release.cover->cover_id) && u.covers.refusal == CoverRefusal::TooLarge;
    note = too_large ? std::string(cover_too_large_note) : cover_note(release.cover->size);
  }
  // 224 of picture with 16 on each side makes 256; the note line adds 30.
  const double b = note.empty() ? 256 : 286;
  panel(Rect{cx, ty, cx + 256, ty + b});
  const Rect area{cx + 16, ty + 16, cx + 240, ty + 240};
  const bool hovered = u.hovered.kind == PlaceKind::CoverArea;
  if (release.cover) {
    draw_cover(u.covers, frame, *release.cover, area, scale);
    // The picture hides the ground colour, so hovering is shown by a thin black veil over it
    // instead.
    if (hovered) fill_shape(scene, hex_color(0x000000, 36.0f / 255.0f), capped_round(area, 8));
  } else {
    fill_shape(scene, hovered ? palette::control_hot : palette::control, capped_round(area, 8));
    const Color mark = hovered ? palette::text : palette::secondary;
    draw_plus(scene, cx + 128, ty + 111, 28.0 / 3, 1.75, mark);
    centred_band_text(te(), scene, "Add cover", cx + 128, ty + 135, 24, 20, 0, false, mark);
  }
  draw_focus_ring(frame, u, Place::of(PlaceKind::CoverArea), capped_round(area, 8));
  add_region(regions, area, clip, Place::of(PlaceKind::CoverArea));
  add_label(frame, Place::of(PlaceKind::CoverArea), clip_region(area, clip), release.cover ? "Cover" : "Add cover", {}, note);
  if (!note.empty()) {
    fill_circle(scene, palette::note_dot, Circle{cx + 19, ty + 260, 3});
    band_text(te(), scene, note, cx + 30, ty + 252, 18, 14, 0, false, palette::secondary);
  }

  // This join is 256 wide like the cover panel above it, not 480 like the others.
  draw_panel_join(scene, cx, ty + b, 256);
  const double q = ty + b + 24;
  panel(Rect{cx, q, cx + 480, q + 124});
  draw_title_input(te(), frame, u, FieldId::ReleaseTitle, release.title, "Name the release",
                   Rect{cx + 16, q + 26, cx + 464, q + 98}, std::nullopt, clip);
  // 148 is the title panel's height of 124 plus the gap of 24.
  return rows_panel(q + 148, release_rows(release, u.more_details));
}

// The heading counts the tracks found, so ids no longer in the release don't add to it.
double Column::many_tracks(const Release& release, const std::vector<std::uint32_t>& ids) {
  const std::vector<const Track*> tracks = tracks_of_ids(release, ids);
  panel(Rect{cx, ty, cx + 480, ty + 90});
  band_text(te(), scene, fmt::format("{} tracks", tracks.size()), cx + 16, ty + 26, 38, 40, -0.6f, false,
            palette::text);
  return rows_panel(ty + 114, many_track_rows(release, tracks, ui().more_details));
}

}  // namespace

// 1088 is the offset 608 plus the card's 480, centred as one block. At width 1440 the block starts
// at 176, the card at 784, and 176 remain on its right.
double card_column_x(double width) { return std::round((width - 1088) / 2) + 608; }

// The pointers lead into release.tracks and hold just as long as that list isn't changed. An id
// given twice yields its track twice.
std::vector<const Track*> tracks_of_ids(const Release& release, const std::vector<std::uint32_t>& ids) {
  std::vector<const Track*> out;
  for (std::uint32_t id : ids) {
    auto it = std::find_if(release.tracks.begin(), release.tracks.end(), [&](const Track& t) { return t.id == id; });
    if (it != release.tracks.end()) out.push_back(&*it);
  }
  return out;
}

// An unknown total of 0 leaves the number alone. The empty text for number 0 lets the row fall
// back on its placeholder.
std::string track_number_text(const Track& track) {
  const auto number = static_cast<std::uint32_t>(track.track_no);
  const auto total = static_cast<std::uint32_t>(track.track_total);
  if (number == 0) return {};
  if (total == 0) return std::to_string(number);
  return fmt::format("{} of {}", number, total);
}

// A count below 1 is taken as 1 and a disc of 0 as 1. Disc 3 of a two-disc release reads "2 of 2".
std::string disc_text(const Track& track, const Release& release) {
  const auto discs = static_cast<std::uint32_t>(std::max<std::int32_t>(release.discs, 1));
  const auto disc = std::max(static_cast<std::uint32_t>(track.disc_no), 1u);
  return fmt::format("{} of {}", std::min(disc, discs), discs);
}

// Empty artist and genre show the release's own values, so a track without them still reads as it
// inherits them. The short list ends after the genre.
CardRows one_track_rows(const Release& release, const Track& track, bool more) {
  CardRows rows;
  // The last argument dims the row whether the artist is the track's own or the release's.
  rows.push_back(field(track.artist.empty() ? release.artist : track.artist, "Add the artist", "Artist",
                       FieldId::TrackArtist, false, true));
  rows.push_back(spacer());
  rows.push_back(field(track.feat, "Shows as (feat. Name)", "Guest artist", FieldId::TrackFeat));
  rows.push_back(spacer());
  rows.push_back(CardRow::Explicit{track.explicit_});
  rows.push_back(spacer());
  rows.push_back(field(track.genre.empty() ? release.genre : track.genre, "Add a genre", "Genre", FieldId::TrackGenre));
  rows.push_back(spacer());
  if (!more_details_follow(rows, more)) return rows;
  rows.push_back(field(track.writers, "Add writers", "Writers", FieldId::TrackWriters));
  rows.push_back(spacer());
  rows.push_back(field(track.producers, "Add producers", "Producers", FieldId::TrackProducers));
  rows.push_back(spacer());
  rows.push_back(field(track.isrc, "From your distributor", "ISRC", FieldId::TrackIsrc, true));
  rows.push_back(spacer());
  rows.push_back(field(track_number_text(track), "Add track number", "Track number", FieldId::TrackNumber, true));
  rows.push_back(CardRow::Heading{});
  // From here on the values belong to the release or are worked out from it. These rows carry no
  // field id, unlike the ones above.
  rows.push_back(CardRow::Info{release.title, "Album", "Not named yet", false});
  rows.push_back(spacer());
  rows.push_back(CardRow::Info{release.artist, "Album artist", "Not added yet", false});
  rows.push_back(spacer());
  rows.push_back(CardRow::Info{disc_text(track, release), "Disc", "", true});
  return rows;
}

// The short list holds artist, year and genre; the rest follows when `more` is set.
CardRows release_rows(const Release& release, bool more) {
  CardRows rows;
  rows.push_back(field(release.artist, "Add the artist", "Artist", FieldId::ReleaseArtist));
  rows.push_back(spacer());
  rows.push_back(field(release.year, "Add the year", "Year", FieldId::ReleaseYear, true));
  rows.push_back(spacer());
  rows.push_back(field(release.genre, "Add a genre", "Genre", FieldId::ReleaseGenre));
  rows.push_back(spacer());
  if (!more_details_follow(rows, more)) return rows;
  rows.push_back(field(release.label, "Add a label", "Label", FieldId::ReleaseLabel));
  rows.push_back(spacer());
  // A computed line with no field id. Its label is written as escaped bytes, so it doesn't depend
  // on the source file's encoding.
  rows.push_back(CardRow::Text{copyright_line(release), "\xE2\x84\x97 \xC2\xA9"});
  rows.push_back(spacer());
  rows.push_back(field(release.upc, "From your distributor", "UPC", FieldId::ReleaseUpc, true));
  rows.push_back(spacer());
  // Shown as at least 1, in step with the count in disc_text.
  rows.push_back(field(std::to_string(std::max<std::int32_t>(release.discs, 1)), "", "Discs", FieldId::ReleaseDiscs, true));
  return rows;
}

// Artist and genre hand field_row the release's value, the same two that one_track_rows falls back
// on; the other roles pass an empty one.
CardRows many_track_rows(const Release& release, const std::vector<const Track*>& tracks, bool more) {
  CardRows rows;
  rows.push_back(CardRow::Field{field_row(tracks, "Artist", FieldId::ManyTracksArtist, Role::Artist, release.artist)});
  rows.push_back(spacer());
  rows.push_back(CardRow::Field{field_row(tracks, "Writers", FieldId::ManyTracksWriters, Role::Writers, "")});
  rows.push_back(spacer());
  if (!more_details_follow(rows, more)) return rows;
  rows.push_back(CardRow::Field{field_row(tracks, "Guest artist", FieldId::ManyTracksFeat, Role::Feat, "")});
  rows.push_back(spacer());
  rows.push_back(CardRow::Field{field_row(tracks, "Producers", FieldId::ManyTracksProducers, Role::Producers, "")});
  rows.push_back(spacer());
  rows.push_back(CardRow::Field{field_row(tracks, "Genre", FieldId::ManyTracksGenre, Role::Genre, release.genre)});
  return rows;
}

void draw_card_column(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame) {
  const double width = input.width, height = input.height;
  const Instant now = input.now;
  // Leaves the frame's card rectangle and content height untouched when there is nothing to show.
  if (!ui.release || ui.selection.kind == Selection::None) return;
  const Release& release = *ui.release;

  // The entry progress, used for both slide and fade. With no change time recorded it is 1, so the
  // card stands in place at full opacity.
  const double e = ui.selection_changed_at ? entry_ease_after(now.seconds_since(*ui.selection_changed_at), 0.28) : 1.0;
  const double x0 = card_column_x(width);
  const Rect c{x0, 104, x0 + 480, height - 32};
  frame.card_rect = ViewRect{c.x0, c.y0, c.x1, c.y1};
  // Recorded before the blocks inside, whose regions follow it in the list.
  add_region(frame.regions, c, Place::of(PlaceKind::Card));

  Scene& scene = frame.scene;
  // The values must follow the order of Column's members. At e = 0.5 the content stands 12 to the
  // right of its place while the clip stays still; scrolling lifts the content above 104.
  Column col{te, ui, frame, scene, input.scale, c, x0 + 24 * (1 - e), 104 - ui.card_scroll, frame.regions};
  push_layer(scene, static_cast<float>(e), capped_round(c, 24));
  // Stays the bottom if the selected track's id is not in the release, which gives a content
  // height of 0.
  double bottom = col.ty;
  switch (ui.selection.kind) {
    case Selection::One: {
      auto it = std::find_if(release.tracks.begin(), release.tracks.end(),
                             [&](const Track& t) { return t.id == ui.selection.id; });
      if (it != release.tracks.end()) bottom = col.one_track(release, *it);
      break;
    }
    case Selection::Header: bottom = col.release_card(release); break;
    case Selection::Many: bottom = col.many_tracks(release, ui.selection.ids); break;
    case Selection::None: break;
  }
  // Placed after the switch so that the layer is closed for every kind of selection.
  pop_layer(scene);
  // Both ends move with the scroll, so the height doesn't depend on it.
  frame.card_content_height = bottom - col.ty;
}

}  // namespace zavrin
