// The cover jobs on real threads, each held on a latch of the test until it lets it
// go: frames drawn meanwhile show the stand-in and return at once, a cover is
// decoded once, a newer cover's pictures win over an older job's, and a converted
// CMYK cover comes back with its pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/actions.h"
#include "app/cover_jobs.h"
#include "app/frame.h"
#include "app/schedule.h"
#include "shell_fixture.h"
#include "support/release_builder.h"
#include "support/shell_output.h"
#include "view/build_view.h"

namespace zavrin::testing {
namespace {

class Latch {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class CoverJobs : public ShellTest {
 public:
  void SetUp() override {
    ShellTest::SetUp();
    app().text_engine = init_text_engine();
    // Every thread starts for real and waits on its own latch.
    app().services.start_thread = [this](std::string name, std::function<void()> body) {
      std::lock_guard<std::mutex> lock(threads_m_);
      auto latch = std::make_shared<Latch>();
      names_.push_back(std::move(name));
      latches_.push_back(latch);
      threads_.emplace_back([latch, body = std::move(body)] {
        latch->wait();
        body();
      });
      return true;
    };
  }
  void TearDown() override {
    for (auto& l : latches_) l->open();
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
    ShellTest::TearDown();
  }

  std::size_t started() {
    std::lock_guard<std::mutex> lock(threads_m_);
    return threads_.size();
  }
  // Lets job `i` run to its end.
  void finish(std::size_t i) {
    latches_.at(i)->open();
    threads_.at(i).join();
  }
  // Hands every event the threads posted to the shell.
  void deliver_posted() {
    while (auto e = app().sender.take()) deliver(std::move(*e));
  }

  // One frame as render_frame makes it, without a window: the view built, what the
  // shell keeps of it kept, its cover wants handed to the jobs. The time it took.
  ViewFrame frame(double scale = 1, double* ms = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    ViewFrame f = build_view(app().ui, FrameInput{1280, 800, scale, clock_now(), {}}, app().text_engine);
    keep_frame(app(), f);
    ask_for_covers(app(), f.cover_wants, scale);
    if (ms) *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return f;
  }
  static std::vector<const SceneCommand::Image*> images(const ViewFrame& f) {
    std::vector<const SceneCommand::Image*> out;
    for (const auto& c : f.scene.commands)
      if (auto* i = c.get<SceneCommand::Image>()) out.push_back(i);
    return out;
  }
  // Every picture the frame drew is one of cover `id`'s pixmaps.
  void expect_pictures_of(const ViewFrame& f, std::uint64_t id, std::size_t count) {
    const auto drawn = images(f);
    EXPECT_EQ(drawn.size(), count);
    EXPECT_TRUE(f.cover_wants.empty());
    ASSERT_EQ(app().ui.covers.cover_id, id);
    for (const auto* img : drawn) {
      bool found = false;
      for (const CoverPixmap& p : app().ui.covers.pixmaps) found = found || p.pixmap == img->image;
      EXPECT_TRUE(found) << "a picture that is not cover " << id << "'s";
    }
  }
  void open_with_cover(std::uint32_t side) {
    open_release(test::ReleaseBuilder().title("Album").artist("Ann").tracks(3).cover(side, side).build());
  }

  std::mutex threads_m_;
  std::vector<std::string> names_;
  std::vector<std::shared_ptr<Latch>> latches_;
  std::vector<std::thread> threads_;
};

TEST_F(CoverJobs, FramesDrawnWhileTheDecodeIsHeldShowTheStandInAndTheCoverIsDecodedOnce) {
  open_with_cover(300);
  const std::uint64_t id = app().ui.release->cover->cover_id;
  // The header's tile is the stand-in; the job for it is out, held.
  std::vector<CoverSize> wanted;
  for (int i = 0; i < 3; ++i) {
    double ms = 0;
    const ViewFrame f = frame(1, &ms);
    EXPECT_TRUE(images(f).empty()) << "frame " << i;
    ASSERT_FALSE(f.cover_wants.empty()) << "frame " << i;
    if (i == 0) {
      for (const CoverWant& w : f.cover_wants) wanted.push_back(w.size);
    }
    EXPECT_LT(ms, 10'000) << "the frame waited for the decode";
  }
  ASSERT_EQ(started(), 1u) << "one decode, however many frames ask while it runs";
  EXPECT_EQ(names_[0], "cover");
  EXPECT_EQ(app().cover_work.decodes, 1u);
  EXPECT_EQ(wanted[0], (CoverSize{96, false}));

  finish(0);
  deliver_posted();
  expect_pictures_of(frame(1), id, wanted.size());
  ASSERT_EQ(app().ui.covers.pixmaps.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(app().ui.covers.pixmaps[i].size, wanted[i]);

  // Another scale: the sizes are made again from the decoded picture, not decoded.
  EXPECT_TRUE(images(frame(2)).empty());
  ASSERT_EQ(started(), 2u);
  finish(1);
  deliver_posted();
  expect_pictures_of(frame(2), id, wanted.size());
  ASSERT_EQ(app().ui.covers.pixmaps.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(app().ui.covers.pixmaps[i].size.side, wanted[i].side * 2);
  EXPECT_EQ(app().cover_work.decodes, 1u);
  EXPECT_EQ(started(), 2u);
}

TEST_F(CoverJobs, ASecondCoverDroppedDuringTheFirstDecodeShowsOnlyTheSecond) {
  open_with_cover(300);
  const std::uint64_t first = app().ui.release->cover->cover_id;
  EXPECT_TRUE(images(frame()).empty());
  ASSERT_EQ(started(), 1u);

  // The second release arrives while the first cover's decode is held.
  open_with_cover(200);
  const std::uint64_t second = app().ui.release->cover->cover_id;
  ASSERT_NE(first, second);
  EXPECT_TRUE(images(frame()).empty());
  ASSERT_EQ(started(), 2u) << "the second cover does not wait for the first one's job";

  finish(1);
  deliver_posted();
  expect_pictures_of(frame(), second, 1);

  // The first job runs to its end after all; what it would bring is not shown.
  finish(0);
  deliver_posted();
  expect_pictures_of(frame(), second, 1);
  // Nor a result of the first cover that got past its job's last look at the flag.
  CoverJob late;
  late.cover_id = first;
  late.scale = 1;
  late.bytes = std::make_shared<const std::vector<std::uint8_t>>(test::jpeg_bytes(300, 300));
  late.sizes = {{96, false}};
  deliver(UserEvent{UserEvent::CoverReady{make_cover_pictures(late)}});
  expect_pictures_of(frame(), second, 1);
  EXPECT_EQ(started(), 2u);
}


TEST_F(CoverJobs, AConvertedCoverComesWithItsPicturesAndTheGreyOneGoesAtOnce) {
  const auto dir = std::filesystem::temp_directory_path() / ("zavrin-cover-jobs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "cmyk.jpg";
  shell_output("convert -size 64x64 gradient:red-blue -colorspace CMYK -quality 90 '" + path.string() + "' 2>&1");
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(bytes.empty()) << "ImageMagick made no CMYK picture";

  Release r = test::ReleaseBuilder().title("Album").artist("Ann").tracks(3).build();
  r.cover = ReleaseCover{"image/jpeg", std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), 41,
                         PictureSize{64, 64}, true};
  open_release(std::move(r));
  EXPECT_TRUE(images(frame()).empty());
  finish(0);
  deliver_posted();
  const ViewFrame grey = frame();
  expect_pictures_of(grey, 41, 1);
  for (const CoverPixmap& p : app().ui.covers.pixmaps) EXPECT_TRUE(p.size.greyscale);

  run_action(app(), Action::of(ActionKind::ConvertCover));
  EXPECT_TRUE(app().ui.release->cover->cmyk) << "replaced only once the conversion is back";
  ASSERT_EQ(started(), 2u);
  // Frames while it runs keep the grey picture.
  expect_pictures_of(frame(), 41, 1);
  finish(1);
  deliver_posted();
  const ReleaseCover& c = *app().ui.release->cover;
  EXPECT_FALSE(c.cmyk);
  EXPECT_NE(c.cover_id, 41u);
  // The first frame after it shows the colour picture: no stand-in in between, and
  // no further job.
  expect_pictures_of(frame(), c.cover_id, 1);
  for (const CoverPixmap& p : app().ui.covers.pixmaps) EXPECT_FALSE(p.size.greyscale);
  EXPECT_EQ(started(), 2u);
}

}  // namespace
}  // namespace zavrin::testing
