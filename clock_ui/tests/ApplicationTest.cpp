// The application's form stack on a headless display and a virtual clock: which forms are
// shown and active, what each frame of a transition puts on the screen, where input goes,
// the frame time the top form sees, and how the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "clock_ui/Application.h"
#include "clock_ui/Container.h"
#include "clock_ui/tests/FormTestSupport.h"
#include "clock_ui/tests/GameTestSupport.h"
#include "display/SystemFunctions.h"
#include "display/VideoDetect.h"
#include "platform/testing/support/Polling.h"
#include "platform/testing/support/ScopedVariable.h"
#include "platform/testing/support/Threads.h"
#include "platform/testing/support/VirtualClock.h"

namespace {

using form_test::Journal;
using form_test::ProbeControl;
using skinner::Application;
using skinner::Container;
using skinner::Mode;
using skinner::RenderSurface;
using Transition = skinner::Application::Transition;

constexpr int kWidth = 240;
constexpr int kHeight = 320;
constexpr std::uint16_t kWhite = 0xFFFF;
// The probes' colours, red in the low byte, and as 565 pixels.
constexpr std::uint32_t kRedFill = 0x0000FF;
constexpr std::uint32_t kBlueFill = 0xFF0000;
constexpr std::uint16_t kRed = 0xF800;
constexpr std::uint16_t kBlue = 0x001F;

using Frame = std::vector<std::uint16_t>;

// An application that keeps what each frame drew and lets the test act after each frame.
class TestApplication final : public Application {
 public:
  explicit TestApplication(const Descriptor& descriptor) : Application(descriptor) {}

  std::function<void(TestApplication&, int frame)> after_frame;
  bool keep_frames = false;
  std::vector<Frame> frames;
  std::vector<DWORD> frame_ticks;
  int completions = 0;
  bool long_operation_busy = false;
  // Called whenever the loop is about to wait for a message with no frame due.
  std::function<void()> on_wait;
  using Application::set_long_operation_complete;

 protected:
  void draw_frame(RenderSurface& back_buffer, double dt) override {
    Application::draw_frame(back_buffer, dt);
    if (!keep_frames) return;
    const display::Surface& pixels = *back_buffer.buffer();
    Frame frame;
    for (int y = 0; y < pixels.height; ++y) frame.insert(frame.end(), pixels.row(y), pixels.row(y) + pixels.width);
    frames.push_back(std::move(frame));
  }
  void frame_done() override {
    Application::frame_done();
    frame_ticks.push_back(GetTickCount());
    if (after_frame) after_frame(*this, static_cast<int>(frame_ticks.size()));
  }
  std::optional<DWORD> frame_wait() override {
    const std::optional<DWORD> wait = Application::frame_wait();
    if (wait != DWORD{0} && on_wait) on_wait();
    return wait;
  }
  void on_load_long_operation_complete(RenderSurface&) override { ++completions; }
  bool long_operation_running() const override { return long_operation_busy; }
};

// A control that also writes the time step of every update.
class TimedProbe final : public ProbeControl {
 public:
  using ProbeControl::ProbeControl;
  std::vector<double> steps;
  void update(double dt) override {
    ProbeControl::update(dt);
    steps.push_back(dt);
  }
};

std::string form(const std::string& name, const std::string& animation) {
  return "<form name=\"" + name + "\"><point name=\"Size\" x=\"240\" y=\"320\"/>" +
         (animation.empty() ? "" : "<string name=\"AnimationKind\" value=\"" + animation + "\"/>") + "</form>";
}

// A form of the skin with one probe control that covers the screen in one colour.
struct ProbeForm {
  ProbeForm(skinner::Properties& holder, const std::u16string& name, Journal& journal, std::uint32_t colour)
      : container(holder, name, Mode::named, nullptr, {0, 0}, {kWidth, kHeight}),
        probe(container, name + u".probe", journal, Mode::code, colour) {
    probe.set_rect({0, 0}, {kWidth, kHeight});
  }
  Container container;
  TimedProbe probe;
};

class ApplicationTest : public form_test::FormTest {
 protected:
  void SetUp() override {
    display::VideoDetect::reset();
    display::rebind_functions();
    load_skin(form("Plain", "") + form("Slide", "LEFT") + form("Right", "RIGHT") + form("Top", "TOP") +
              form("Bottom", "BOTTOM") + form("Scale", "SCALE") + form("Turn", "FLIP") + form("Odd", "SIDEWAYS"));
  }
  void TearDown() override {
    // Dispatched, not dropped: a window of the shell left unpainted would repaint for ever.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    display::rebind_functions();
  }

  static Application::Descriptor descriptor() { return {u"ApplicationProbe", display::ORIENTATION_ANY, nullptr}; }

  std::unique_ptr<ProbeForm> make_form(const std::u16string& name, std::uint32_t colour) {
    return std::make_unique<ProbeForm>(holder_, name, journal_, colour);
  }

  platform::testing::ScopedVariable display_variable_{"BELLWICK_DISPLAY", "headless"};
  platform::testing::VirtualClock clock_{game_test::morning(), 1000};
};

LPARAM pen_at(int x, int y) { return static_cast<LPARAM>(y) << 16 | x; }

std::set<std::uint16_t> colours(const Frame& frame) { return std::set<std::uint16_t>(frame.begin(), frame.end()); }

std::size_t count(const Frame& frame, std::uint16_t colour) {
  return static_cast<std::size_t>(std::count(frame.begin(), frame.end(), colour));
}

TEST(TickTimerTest, a_lap_is_the_seconds_since_the_last_and_starts_again) {
  platform::testing::TempDevice device;
  // Starts shortly before the tick count wraps.
  platform::testing::VirtualClock clock(game_test::morning(), 0xFFFFFC18u);
  skinner::TickTimer timer;
  clock.advance(250);
  EXPECT_DOUBLE_EQ(timer.lap(), 0.25);
  EXPECT_DOUBLE_EQ(timer.lap(), 0.0);
  clock.advance(1500);
  EXPECT_DOUBLE_EQ(timer.lap(), 1.5) << "across the wrap";
  clock.advance(40);
  timer.reset();
  clock.advance(7);
  EXPECT_DOUBLE_EQ(timer.lap(), 0.007);
}

TEST(ApplicationTransitionTest, every_animation_kind_has_a_transition_and_unknown_ones_slide) {
  const std::vector<std::pair<int, Transition>> cases = {
      {0, Transition::none},    {1, Transition::slide}, {2, Transition::slide},
      {3, Transition::slide},   {4, Transition::slide}, {5, Transition::scale},
      {6, Transition::turning}, {7, Transition::slide}, {-1, Transition::slide},
  };
  for (const auto& [kind, transition] : cases) EXPECT_EQ(Application::transition_for(kind), transition) << kind;
}

TEST_F(ApplicationTest, pushing_shows_and_activates_the_new_form_and_popping_brings_back_the_one_below) {
  std::unique_ptr<ProbeForm> first = make_form(u"Plain", kRedFill);
  std::unique_ptr<ProbeForm> second = make_form(u"Slide", kBlueFill);
  TestApplication application(descriptor());
  EXPECT_EQ(Application::get_instance(), &application);
  EXPECT_EQ(application.pop_form(), nullptr);

  application.push_form(first->container);
  EXPECT_TRUE(first->container.is_shown());
  EXPECT_TRUE(first->container.is_active());
  EXPECT_TRUE(first->probe.is_focused());

  application.push_form(second->container);
  EXPECT_EQ(application.top_form(), &second->container);
  EXPECT_EQ(application.transition(), Transition::slide);
  EXPECT_EQ(application.transition_direction(), 1);
  EXPECT_TRUE(second->container.is_shown());
  EXPECT_TRUE(second->container.is_active());
  EXPECT_FALSE(first->container.is_shown());
  EXPECT_FALSE(first->container.is_active());
  // The new form was shown before the snapshot of the old one was taken, and the old one
  // lost its focus before it was hidden.
  EXPECT_EQ(journal_, (Journal{"Plain.probe shown", "Plain.probe focus-gained", "Slide.probe shown",
                               "Slide.probe focus-gained", "Plain.probe focus-lost", "Plain.probe hidden"}));

  EXPECT_EQ(application.pop_form(), &second->container);
  EXPECT_EQ(application.transition_direction(), -1);
  EXPECT_FALSE(second->container.is_shown());
  EXPECT_FALSE(second->container.is_active());
  EXPECT_TRUE(first->container.is_shown());
  EXPECT_TRUE(first->container.is_active());
  EXPECT_EQ(application.forms().size(), 1u);
  // The snapshot holds the form that left.
  const RenderSurface& snapshot = application.snapshot();
  ASSERT_EQ(snapshot.size().cx, kWidth);
  EXPECT_EQ(form_test::pixel_at(snapshot, kWidth / 2, kHeight / 2), kBlue);
  second.reset();
  application.after_frame = [](TestApplication& self, int) { self.quit(); };
  EXPECT_EQ(application.run(), 1);
}

TEST_F(ApplicationTest, a_push_reloads_the_form_skin_and_logs_how_long_it_took) {
  device_.set_log(true);
  std::unique_ptr<ProbeForm> plain = make_form(u"Plain", kRedFill);
  {
    TestApplication application(descriptor());
    application.push_form(plain->container);
  }
  const std::string log = device_.log_text();
  EXPECT_NE(log.find("Application::Application() this="), std::string::npos);
  EXPECT_NE(log.find("Elapsed container->reload_skin() ts = 0.000000"), std::string::npos) << log;
  EXPECT_NE(log.find("Application::~Application()\n"), std::string::npos);
}

TEST_F(ApplicationTest, a_scale_grows_the_new_form_from_the_centre_over_the_old_and_ends_after_half_a_second) {
  std::unique_ptr<ProbeForm> old_form = make_form(u"Plain", kRedFill);
  std::unique_ptr<ProbeForm> new_form = make_form(u"Scale", kBlueFill);
  TestApplication application(descriptor());
  application.keep_frames = true;
  application.push_form(old_form->container);
  application.push_form(new_form->container);
  EXPECT_EQ(application.transition(), Transition::scale);
  // The old form stays on screen under the growing one.
  EXPECT_TRUE(old_form->container.is_shown());
  EXPECT_FALSE(old_form->container.is_active());
  std::vector<Transition> transitions;
  application.after_frame = [&](TestApplication& self, int frame) {
    transitions.push_back(self.transition());
    if (frame == 7) self.quit();
    clock_.advance(100);
  };
  EXPECT_EQ(application.run(), 1);
  ASSERT_EQ(application.frames.size(), 7u);
  // The first frame comes at once: 0.001 s, a snapshot too small to show.
  const Frame& first = application.frames[0];
  EXPECT_EQ(colours(first), (std::set<std::uint16_t>{kRed}));
  // Then 0.1 s per frame: 0.202 of the screen, centred.
  const Frame& second = application.frames[1];
  EXPECT_EQ(colours(second), (std::set<std::uint16_t>{kRed, kBlue}));
  EXPECT_EQ(count(second, kBlue), std::size_t{48} * 64);
  EXPECT_EQ(second[static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2], kBlue);
  EXPECT_EQ(second[0], kRed);
  EXPECT_EQ(transitions,
            (std::vector<Transition>{Transition::scale, Transition::scale, Transition::scale, Transition::scale,
                                     Transition::scale, Transition::none, Transition::none}));
  EXPECT_EQ(colours(application.frames[5]), (std::set<std::uint16_t>{kBlue}));
  EXPECT_FALSE(old_form->container.is_shown()) << "hidden once covered";
  EXPECT_DOUBLE_EQ(application.transition_progress(), 1.0);
}

TEST_F(ApplicationTest, transitions_show_only_the_pixels_of_the_two_forms_and_white) {
  struct Case {
    std::u16string form;
    Transition transition;
  };
  const std::vector<Case> cases = {
      {u"Slide", Transition::slide},  {u"Right", Transition::slide},  {u"Top", Transition::slide},
      {u"Bottom", Transition::slide}, {u"Turn", Transition::turning}, {u"Scale", Transition::scale},
      {u"Odd", Transition::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form.begin(), c.form.end()));
    std::unique_ptr<ProbeForm> old_form = make_form(u"Plain", kRedFill);
    std::unique_ptr<ProbeForm> new_form = make_form(c.form, kBlueFill);
    TestApplication application(descriptor());
    application.keep_frames = true;
    application.push_form(old_form->container);
    application.push_form(new_form->container);
    EXPECT_EQ(application.transition(), c.transition);
    std::size_t pushed_frames = 0;
    application.after_frame = [&](TestApplication& self, int frame) {
      clock_.advance(40);
      if (frame == 15) {
        pushed_frames = self.frames.size();
        self.pop_form();
      }
      if (frame == 30) self.quit();
    };
    EXPECT_EQ(application.run(), 1);
    ASSERT_EQ(application.frames.size(), 30u);
    bool mixed = false;
    for (std::size_t i = 0; i < application.frames.size(); ++i) {
      const std::set<std::uint16_t> seen = colours(application.frames[i]);
      for (const std::uint16_t colour : seen)
        ASSERT_TRUE(colour == kRed || colour == kBlue || colour == kWhite) << "frame " << i << " colour " << colour;
      mixed = mixed || (seen.count(kRed) && seen.count(kBlue));
    }
    // The turning sheet shows one form at a time.
    EXPECT_EQ(mixed, c.transition == Transition::slide || c.transition == Transition::scale);
    EXPECT_EQ(colours(application.frames[pushed_frames - 1]), (std::set<std::uint16_t>{kBlue}));
    EXPECT_EQ(colours(application.frames.back()), (std::set<std::uint16_t>{kRed}));
  }
}

TEST_F(ApplicationTest, a_turn_shows_the_old_form_then_the_new_one_and_each_frame_is_a_sheet_about_the_centre_line) {
  std::unique_ptr<ProbeForm> old_form = make_form(u"Plain", kRedFill);
  std::unique_ptr<ProbeForm> new_form = make_form(u"Turn", kBlueFill);
  TestApplication application(descriptor());
  application.keep_frames = true;
  application.push_form(old_form->container);
  application.push_form(new_form->container);
  application.after_frame = [&](TestApplication& self, int frame) {
    clock_.advance(25);
    if (frame == 22) self.quit();
  };
  EXPECT_EQ(application.run(), 1);
  // 0.05 of progress per frame after the first: red up to half-way, blue after.
  for (std::size_t i = 1; i < application.frames.size(); ++i) {
    const double progress = 0.002 + 0.05 * static_cast<double>(i);
    const std::set<std::uint16_t> seen = colours(application.frames[i]);
    if (progress < 0.49) {
      EXPECT_FALSE(seen.count(kBlue)) << "frame " << i;
      EXPECT_TRUE(seen.count(kRed)) << "frame " << i;
    } else if (progress > 0.51) {
      EXPECT_FALSE(seen.count(kRed)) << "frame " << i;
      EXPECT_TRUE(seen.count(kBlue)) << "frame " << i;
    }
    // The sheet is never wider than the screen nor taller, and white shows around it
    // except when it lies flat.
    if (progress > 0.05 && progress < 0.95) {
      EXPECT_TRUE(seen.count(kWhite)) << "frame " << i;
    }
  }
  EXPECT_TRUE(application.turning().half_way());
}

TEST_F(ApplicationTest, the_top_form_sees_the_frame_time_clamped_and_a_frame_without_time_yields_first) {
  std::unique_ptr<ProbeForm> plain = make_form(u"Plain", kRedFill);
  TestApplication application(descriptor());
  application.push_form(plain->container);
  const std::vector<DWORD> pauses = {300, 0, 40};
  application.after_frame = [&](TestApplication& self, int frame) {
    if (frame > static_cast<int>(pauses.size())) {
      self.quit();
      return;
    }
    clock_.advance(pauses[static_cast<std::size_t>(frame) - 1]);
  };
  const DWORD start = GetTickCount();
  EXPECT_EQ(application.run(), 1);
  // From start to start: the last step counts the third frame's 10 ms yield too.
  EXPECT_EQ(plain->probe.steps, (std::vector<double>{0.001, 0.1, 0.001, 0.05}));
  // Frames that come with no time passed wait 10 ms.
  EXPECT_EQ(application.frame_ticks,
            (std::vector<DWORD>{start + 10, start + 10 + 300, start + 10 + 300 + 10, start + 10 + 300 + 10 + 40}));
}

TEST_F(ApplicationTest, keys_characters_and_the_pen_go_to_the_top_form_only) {
  std::unique_ptr<ProbeForm> below = make_form(u"Plain", kRedFill);
  std::unique_ptr<ProbeForm> top = make_form(u"Slide", kBlueFill);
  {
    // With no form, input goes nowhere.
    TestApplication empty(descriptor());
    PostMessageW(empty.window(), WM_KEYDOWN, '5', 0);
    PostMessageW(empty.window(), WM_LBUTTONDOWN, 0, pen_at(3, 4));
    empty.after_frame = [](TestApplication& self, int) { self.quit(); };
    EXPECT_EQ(empty.run(), 1);
  }
  TestApplication application(descriptor());
  application.push_form(below->container);
  application.push_form(top->container);
  journal_.clear();
  const HWND window = application.window();
  PostMessageW(window, WM_KEYDOWN, '5', 0);
  PostMessageW(window, WM_CHAR, u'x', 0);
  PostMessageW(window, WM_KEYUP, '5', LPARAM{1} << 30 | LPARAM{1} << 31);
  PostMessageW(window, WM_LBUTTONDOWN, 0, pen_at(10, 20));
  PostMessageW(window, WM_MOUSEMOVE, 0, pen_at(11, 22));
  PostMessageW(window, WM_LBUTTONUP, 0, pen_at(12, 24));
  application.after_frame = [](TestApplication& self, int) { self.quit(); };
  EXPECT_EQ(application.run(), 1);
  const std::string id = "Slide.probe ";
  // The character of the key comes after what was already waiting.
  const Journal expected = {id + "key-down 51",  id + "char x",       id + "key-up 51",          id + "enter 10 20 0",
                            id + "down 10 20 0", id + "move 11 22 0", id + "up 12 24 0 enabled", id + "char 5"};
  EXPECT_EQ(journal_, expected);
  EXPECT_EQ(below->container.focused_control(), &below->probe);
  EXPECT_EQ(top->container.captured_control(), nullptr);
}

TEST_F(ApplicationTest, closing_without_a_resident_container_ends_the_loop_at_once) {
  TestApplication application(descriptor());
  application.after_frame = [](TestApplication& self, int frame) {
    if (frame == 1) self.close();
    if (frame == 20) self.quit();
  };
  EXPECT_EQ(application.run(), 1);
  EXPECT_EQ(application.frame_ticks.size(), 1u);
}

TEST_F(ApplicationTest, closing_a_resident_container_ends_the_loop_after_its_half_second_close) {
  TestApplication application(descriptor());
  application.set_resident_container(std::make_unique<Container>(holder_, u"Plain", Mode::named, nullptr,
                                                                 liba::Point{0, 0}, liba::Point{kWidth, kHeight}));
  Container* resident = application.resident_container();
  application.push_form(*resident);
  std::vector<double> progress;
  application.after_frame = [&](TestApplication& self, int frame) {
    if (frame == 1) self.close();
    if (frame > 1) progress.push_back(self.close_progress());
    if (frame == 30) self.quit();
    clock_.advance(100);
  };
  EXPECT_EQ(application.run(), 1);
  // The frames come 100 ms apart, later than the resident form's pace asks: none waits more.
  ASSERT_GE(application.frame_ticks.size(), 2u);
  EXPECT_EQ(application.frame_ticks[1] - application.frame_ticks[0], 100u);
  // Half a second of frames, give or take the rounding of the sums.
  ASSERT_GE(progress.size(), 5u);
  ASSERT_LE(progress.size(), 6u);
  EXPECT_NEAR(progress[0], -0.8, 1e-9);
  EXPECT_NEAR(progress[3], -0.2, 1e-9);
  EXPECT_DOUBLE_EQ(progress.back(), 0.0);
}

// A form that closes the application at a key press.
class ClosingForm final : public Container {
 public:
  explicit ClosingForm(skinner::Properties& holder)
      : Container(holder, u"Plain", Mode::named, nullptr, {0, 0}, {kWidth, kHeight}) {}
  bool on_key_down(int) override {
    Application::get_instance()->close();
    return true;
  }
};

TEST_F(ApplicationTest, closing_a_resident_container_while_the_window_is_inactive_ends_the_loop_at_once) {
  TestApplication application(descriptor());
  application.set_resident_container(std::make_unique<ClosingForm>(holder_));
  application.push_form(*application.resident_container());
  // No frame runs while the window is inactive, so none could finish the close.
  SendMessageW(application.window(), WM_ACTIVATE, 0, 0);
  ASSERT_TRUE(application.inactive());
  PostMessageW(application.window(), WM_KEYDOWN, '5', 0);
  EXPECT_EQ(application.run(), 1);
  EXPECT_TRUE(application.frame_ticks.empty());
  EXPECT_TRUE(application.quit_requested());
}

TEST_F(ApplicationTest, a_finished_long_operation_is_handed_the_next_frame_once_it_stops_running) {
  TestApplication application(descriptor());
  std::unique_ptr<ProbeForm> plain = make_form(u"Plain", kRedFill);
  application.push_form(plain->container);
  application.long_operation_busy = true;
  application.set_long_operation_complete();
  std::vector<int> completions;
  application.after_frame = [&](TestApplication& self, int frame) {
    completions.push_back(self.completions);
    if (frame == 2) self.long_operation_busy = false;
    if (frame == 4) self.quit();
  };
  EXPECT_EQ(application.run(), 1);
  EXPECT_EQ(completions, (std::vector<int>{0, 0, 1, 1}));
}

// A full-screen form whose picture changes by itself at every minute of the local time.
class MinuteForm final : public Container {
 public:
  MinuteForm(skinner::Properties& holder, const std::u16string& name, Journal& journal)
      : Container(holder, name, Mode::named, nullptr, {0, 0}, {kWidth, kHeight}),
        probe_(*this, name + u".probe", journal, Mode::code, kRedFill) {
    probe_.set_rect({0, 0}, {kWidth, kHeight});
  }
  void update(double dt) override {
    Container::update(dt);
    shown_ = minute_now();
  }
  std::optional<DWORD> time_to_change() const override {
    if (minute_now() != shown_) return 0;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return 60'000 - (now.wSecond * 1000 + now.wMilliseconds);
  }

 private:
  static std::uint64_t minute_now() { return os::DateTime::now().ticks() / 600'000'000; }

  ProbeControl probe_;
  std::uint64_t shown_ = 0;
};

// The application with a resident form, run on a thread of its own as the program's main
// thread runs it, so that the test can move the clock and count frames while it waits.
class ResidentRun final {
 public:
  ResidentRun(skinner::Properties& holder, const std::u16string& form, Journal& journal) {
    auto started = std::make_shared<std::promise<HWND>>();
    std::future<HWND> ready = started->get_future();
    thread_ = platform::testing::start_thread([this, &holder, form, &journal, started]() -> DWORD {
      TestApplication application(Application::Descriptor{u"ResidentProbe", display::ORIENTATION_ANY, nullptr});
      application.set_resident_container(std::make_unique<MinuteForm>(holder, form, journal));
      application.push_form(*application.resident_container());
      application.after_frame = [this](TestApplication& self, int) {
        progress_.push_back(self.transition() == Transition::none ? 1.0 : self.transition_progress());
        ++frames_;
      };
      thread_id_ = GetCurrentThreadId();
      application.on_wait = [this] { ++waits_; };
      started->set_value(application.window());
      application.run();
      return 0;
    });
    if (thread_ && ready.wait_for(std::chrono::seconds(5)) == std::future_status::ready) window_ = ready.get();
  }
  ~ResidentRun() {
    if (!thread_) return;
    PostMessageW(window_, WM_CLOSE, 0, 0);
    platform::testing::finish(thread_);
  }
  ResidentRun(const ResidentRun&) = delete;
  ResidentRun& operator=(const ResidentRun&) = delete;

  HWND window() const { return window_; }
  DWORD thread_id() const { return thread_id_; }
  // Does what the test does to the loop (which must be waiting) and returns once the loop
  // has handled it, drawn any frame it made due and waits again.
  bool act(const std::function<void()>& action) {
    const int before = waits_.load();
    action();
    return platform::testing::wait_until([&] { return waits_.load() > before; });
  }
  // Once the loop waited for the first time.
  bool started() const {
    return platform::testing::wait_until([&] { return waits_.load() > 0; });
  }
  // Read while the loop waits.
  int frames() const { return frames_.load(); }
  // The transition's progress after each frame, 1 once there is none.
  const std::vector<double>& progress() const { return progress_; }

 private:
  HANDLE thread_ = nullptr;
  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  std::atomic<int> frames_{0};
  std::atomic<int> waits_{0};
  std::vector<double> progress_;
};

SYSTEMTIME at(int hour, int minute, int second) {
  SYSTEMTIME moment = game_test::morning();
  moment.wHour = static_cast<WORD>(hour);
  moment.wMinute = static_cast<WORD>(minute);
  moment.wSecond = static_cast<WORD>(second);
  return moment;
}

TEST_F(ApplicationTest, the_resident_form_is_drawn_after_a_message_and_when_what_it_shows_changes_and_else_sleeps) {
  ASSERT_TRUE(clock_.set_local(at(6, 0, 0)));
  ResidentRun run(holder_, u"Plain", journal_);
  ASSERT_NE(run.window(), nullptr);
  ASSERT_TRUE(run.started());
  const int first = run.frames();
  ASSERT_GE(first, 1);

  // Half a minute passes second by second: the form shows the same, nothing is drawn.
  for (int second = 0; second < 30; ++second) ASSERT_TRUE(run.act([&] { clock_.advance(1000); }));
  EXPECT_EQ(run.frames(), first);
  // The minute turns: one frame.
  ASSERT_TRUE(run.act([&] { clock_.advance(30'000); }));
  EXPECT_EQ(run.frames(), first + 1);
  // A key and a tap are answered by a frame each at once.
  ASSERT_TRUE(run.act([&] { PostMessageW(run.window(), WM_KEYDOWN, VK_LEFT, 0); }));
  EXPECT_EQ(run.frames(), first + 2);
  ASSERT_TRUE(run.act([&] { PostMessageW(run.window(), WM_LBUTTONDOWN, 0, pen_at(10, 20)); }));
  EXPECT_EQ(run.frames(), first + 3);
  // The clock set to another minute is shown at once; set within the minute shown, nothing.
  ASSERT_TRUE(run.act([&] { clock_.set_local(at(7, 30, 10)); }));
  EXPECT_EQ(run.frames(), first + 4);
  ASSERT_TRUE(run.act([&] { clock_.set_local(at(7, 30, 40)); }));
  EXPECT_EQ(run.frames(), first + 4);
}

TEST_F(ApplicationTest, a_transition_of_the_resident_form_is_drawn_every_50_ms_to_its_end_and_then_the_form_rests) {
  ASSERT_TRUE(clock_.set_local(at(6, 0, 0)));
  ResidentRun run(holder_, u"Scale", journal_);
  ASSERT_NE(run.window(), nullptr);
  ASSERT_TRUE(run.started());
  ASSERT_EQ(run.frames(), 1);
  // Not yet 50 ms since the last frame began: no frame.
  ASSERT_TRUE(run.act([&] { clock_.advance(20); }));
  EXPECT_EQ(run.frames(), 1);
  for (int step = 0; step < 15; ++step) ASSERT_TRUE(run.act([&] { clock_.advance(step == 0 ? 30 : 50); }));
  // Half a second at 50 ms a frame: ten frames, each 0.1 further.
  ASSERT_EQ(run.frames(), 11);
  const std::vector<double>& progress = run.progress();
  for (std::size_t i = 1; i + 1 < progress.size(); ++i) EXPECT_NEAR(progress[i] - progress[i - 1], 0.1, 1e-9) << i;
  EXPECT_EQ(progress.back(), 1.0);
  ASSERT_TRUE(run.act([&] { clock_.advance(5000); }));
  EXPECT_EQ(run.frames(), 11);
}

// Two applications made one after the other in one process.
void make_two_applications() {
  platform::testing::TempDevice device;
  platform::testing::ScopedVariable display_variable("BELLWICK_DISPLAY", "headless");
  TestApplication first(Application::Descriptor{u"First", display::ORIENTATION_ANY, nullptr});
  TestApplication second(Application::Descriptor{u"Second", display::ORIENTATION_ANY, nullptr});
}

TEST(ApplicationDeathTest, a_second_application_in_the_process_is_fatal) {
  // Run afresh, not forked: a lock another thread holds at the fork would never be let go.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(make_two_applications(), ::testing::ExitedWithCode(3),
              "Vadav: Singleton is already instantiated @ Singleton::Singleton\\(\\)");
}

}  // namespace
