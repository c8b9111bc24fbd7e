// Timed actions that touch the cover and the crash-report offer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/actions.h"
#include "app/schedule.h"
#include "shell_fixture.h"
#include "support/shell_output.h"
#include "support/temp_dir.h"

namespace zavrin::testing {
namespace {

// Runs single actions on the shell and checks the UI state they leave behind: cover conversion,
// toast and banner removal, the crash offer and the walk to missing titles. Most finish inside
// run_action. Conversion takes two steps: the action leaves a job in started_, and the job posts
// an event that must be delivered before the release changes. Tests of it therefore call
// run_action, then convert_on_the_worker, and look at the cover last.
class Actions : public ShellTest {
 public:
  // The conversion the action started, run here, and its result handed to the shell.
  void convert_on_the_worker() {
    ASSERT_EQ(started_.size(), 1u);
    // The job runs on the test's own thread, so its event is already posted when this returns and
    // can be taken without waiting.
    started_[0]();
    auto e = app().sender.take();
    ASSERT_TRUE(e);
    EXPECT_TRUE(std::holds_alternative<UserEvent::CoverConverted>(e->v));
    deliver(std::move(*e));
  }
};


// Stream buffer iterators hand over raw bytes, whitespace included. A file that cannot be opened
// gives an empty vector.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST_F(Actions, ConvertCoverTurnsACmykJpegIntoAnRgbJpeg) {
  test::TempDir tmp;
  const auto dir = tmp.path();
  const auto cmyk = dir / "cmyk.jpg";
  shell_output("convert -size 40x24 gradient:red-blue -colorspace CMYK -quality 90 '" + cmyk.string() + "' 2>&1");
  // Makes sure the source really is CMYK; with an RGB picture the checks below could pass without
  // a conversion.
  ASSERT_EQ(shell_output("identify -format %[colorspace] '" + cmyk.string() + "'"), "CMYK") << "ImageMagick made no CMYK picture";
  Release r = release_of({track(1, "/a.wav")});
  r.cover = ReleaseCover{"image/jpeg", std::make_shared<const std::vector<std::uint8_t>>(read_bytes(cmyk)), 41,
                         PictureSize{40, 24}, true};
  open_release(r);
  // Starts from a finished save so that the reset is visible: changing the cover must put the run
  // back to none.
  app().ui.save_run = SaveRun::done();
  run_action(app(), Action::of(ActionKind::ConvertCover));
  convert_on_the_worker();
  const ReleaseCover& c = *app().ui.release->cover;
  EXPECT_EQ(c.mime, "image/jpeg");
  EXPECT_FALSE(c.cmyk);
  // The converted picture is a new cover with its own id, so pictures made for 41 are not taken
  // for it.
  EXPECT_NE(c.cover_id, 41u);
  ASSERT_TRUE(c.size.has_value());
  EXPECT_EQ(c.size->width, 40u);
  EXPECT_EQ(c.size->height, 24u);
  EXPECT_EQ(app().ui.save_run, SaveRun::none());
  const auto out = dir / "rgb.jpg";
  {
    // The inner block closes the stream, and so flushes the file, before ImageMagick reads it.
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(c.bytes->data()), static_cast<std::streamsize>(c.bytes->size()));
  }
  EXPECT_EQ(shell_output("identify -format '%m %[colorspace] %wx%h' '" + out.string() + "'"), "JPEG sRGB 40x24");
  // The top row was red in CMYK and must be red now (an inverted or unconverted
  // picture would come out cyan or black).
  const std::string px = shell_output("convert '" + out.string() + "' -crop 1x1+0+0 -format '%[fx:int(255*r)] %[fx:int(255*b)]' info:");
  int red = 0, blue = 0;
  ASSERT_EQ(std::sscanf(px.c_str(), "%d %d", &red, &blue), 2) << px;
  // The limits are wide because colour conversion and JPEG compression do not give back exact
  // values. A pixel of "230 30" passes, while cyan, "0 255", fails both.
  EXPECT_GT(red, 180) << px;
  EXPECT_LT(blue, 90) << px;
}

TEST_F(Actions, ACoverThatCannotBeDecodedStaysAPendingFix) {
  Release r = release_of({track(1, "/a.wav")});
  // Four bytes that hold no whole picture. The job is still expected to post its event, and
  // delivering that must leave the old cover, its id 5 and its CMYK mark in place.
  r.cover = ReleaseCover{"image/jpeg", std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0x00}),
                         5, std::nullopt, true};
  open_release(r);
  run_action(app(), Action::of(ActionKind::ConvertCover));
  convert_on_the_worker();
  EXPECT_TRUE(app().ui.release->cover->cmyk);
  EXPECT_EQ(app().ui.release->cover->cover_id, 5u);
  EXPECT_EQ(pending_fix_count(*app().ui.release), 1u);
}

TEST_F(Actions, HideToastAndHideBannerOnlyRemoveTheirOwn) {
  show_toast(app(), "first", false);
  const Instant first = app().ui.toast->shown_at;
  // Gives the two toasts different times. A hide action finds its toast by this stamp, so with
  // equal times the first one's action would also remove the second.
  advance_ms(10);
  show_toast(app(), "second", true);
  Action hide = Action::of(ActionKind::HideToast);
  hide.stamp = first;
  run_action(app(), hide);
  ASSERT_TRUE(app().ui.toast.has_value());
  // With the shown toast's own stamp the same action now removes it.
  hide.stamp = app().ui.toast->shown_at;
  run_action(app(), hide);
  EXPECT_FALSE(app().ui.toast.has_value());

  app().ui.banner = Banner{"Genre", "Pop", clock_now(), Role::Genre};
  Action hb = Action::of(ActionKind::HideBanner);
  // A time other than the banner's own, like an action left over from an earlier banner.
  hb.stamp = Instant{1, 0};
  run_action(app(), hb);
  EXPECT_TRUE(app().ui.banner.has_value());
  hb.stamp = app().ui.banner->shown_at;
  run_action(app(), hb);
  EXPECT_FALSE(app().ui.banner.has_value());
}

TEST_F(Actions, CrashOfferWaitsForNoSheetAndNeedsDiagnostics) {
  // Diagnostics never started in this test program: no offer, no sheet.
  run_action(app(), Action::of(ActionKind::CheckCrashReport));
  EXPECT_EQ(app().ui.sheet, SheetKind::None);
  EXPECT_TRUE(app().crash_reason.empty());
  // Now with a sheet already open, which the check must leave as it is.
  app().ui.sheet = SheetKind::About;
  run_action(app(), Action::of(ActionKind::CheckCrashReport));
  EXPECT_EQ(app().ui.sheet, SheetKind::About);
}

TEST_F(Actions, FocusTrackTitleMovesOnToTheNextMissingTitle) {
  Release r = release_of({track(1, "/1.wav"), track(2, "/2.wav"), track(3, "/3.wav")});
  // Track 2 keeps its title, so going on from track 1 has to pass over it and stop at track 3.
  r.tracks[2].title_missing = true;
  open_release(r);
  Action a = Action::of(ActionKind::FocusTrackTitle);
  // Names the track the move starts from; it counts only while that track is the selected one.
  a.id = 1;
  run_action(app(), a);  // track 1 is not selected: nothing
  EXPECT_TRUE(app().ui.selection.is(Selection::None));
  app().ui.selection = Selection::one(1);
  run_action(app(), a);
  EXPECT_EQ(app().ui.selection, Selection::one(3));
  EXPECT_EQ(app().ui.focus, FieldId::TrackTitle);
}

}  // namespace
}  // namespace zavrin::testing
