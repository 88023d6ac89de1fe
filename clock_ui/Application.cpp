/*
 * Runs the form stack and the frame loop behind the application. push_form and pop_form pick the
 * transition from the form's animation kind, set its direction and zero its progress, and take a
 * white snapshot at the display's size: the arriving form for a scale, otherwise the covered or
 * leaving form. draw_frame then advances the progress, ends the transition at 1 and draws the top
 * form directly or through the slide, scale or turning helpers. A scale keeps the covered form
 * shown through covered_, which uncover hides at the next push or pop or when the transition ends.
 * close, frame_done and frame_wait pace the resident container and quit once its close progress
 * reaches 0.
 */
#include "clock_ui/Application.h"

#include <algorithm>
#include <string_view>

#include "base/Log.h"
#include "clock_ui/Container.h"
#include "clock_ui/Control.h"

namespace skinner {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Set by the ApplicationInstance constructor and cleared by its destructor; get_instance reads it.
ApplicationInstance* live_application = nullptr;

void fill_white(RenderSurface& surface) { fill_rect(surface, POINT{0, 0}, surface.size(), kWhite); }

}  // namespace

TickTimer::TickTimer() { reset(); }

void TickTimer::reset() { mark_ = GetTickCount(); }

double TickTimer::lap() {
  const DWORD now = GetTickCount();
  // Unsigned, so that the tick count's wrap after 49.7 days costs nothing.
  const DWORD elapsed = now - mark_;
  mark_ = now;
  // Milliseconds to seconds: 1500 ticks give 1.5.
  return elapsed * 0.001;
}

ApplicationInstance::ApplicationInstance() {
  // A second instance while one lives ends the program here, before it is registered.
  if (live_application != nullptr) os::fatal_error(u"Singleton is already instantiated", u"Singleton::Singleton()");
  live_application = this;
}

ApplicationInstance::~ApplicationInstance() { live_application = nullptr; }

ApplicationInstance* ApplicationInstance::instance() { return live_application; }

Application::Application(const Descriptor& descriptor) : GameWithDisplay(descriptor) {
  os::Log::get() << "Application::Application() this=" << static_cast<const void*>(this) << "\n";
  refresh_orientation();
}

Application::~Application() {
  os::Log::get() << "Application::~Application()\n";
  // covered_ may point at the resident container, so it is dropped before that container is
  // destroyed.
  covered_ = nullptr;
  resident_.reset();
  snapshot_.recreate(0, 0);
  forms_.clear();
}

Application* Application::get_instance() { return static_cast<Application*>(ApplicationInstance::instance()); }

Application::Transition Application::transition_for(int animation_kind) {
  switch (static_cast<AnimationKind>(animation_kind)) {
    case AnimationKind::NONE:
      return Transition::none;
    case AnimationKind::SCALE:
      return Transition::scale;
    case AnimationKind::FLIP:
      return Transition::turning;
    // Any kind other than none, scale and flip slides.
    default:
      return Transition::slide;
  }
}

void Application::push_form(Container& container) {
  uncover();
  TickTimer timer;
  container.reload_skin();
  os::Log::get() << "Elapsed container->reload_skin() ts = " << timer.lap() << "\n";
  Container* covered = top_form();
  // When the top form is pushed again, nothing is treated as covered, so nothing is snapshotted or
  // hidden.
  if (covered == &container) covered = nullptr;
  transition_ = transition_for(static_cast<int>(container.animation_kind()));
  direction_ = 1;
  progress_ = 0.0;
  // Shown before it is drawn: a hidden container draws none of its controls.
  container.set_shown(true);
  container.set_active(true);
  if (transition_ != Transition::none) {
    clear_snapshot();
    if (transition_ == Transition::scale)
      container.draw(snapshot_, POINT{0, 0});
    else if (covered)
      covered->draw(snapshot_, POINT{0, 0});
    const SIZE size = snapshot_.size();
    if (transition_ == Transition::turning) turning_.prepare(size.cx, size.cy);
  }
  if (covered) {
    covered->set_active(false);
    // The scale draws the covered form under the growing snapshot.
    if (transition_ == Transition::scale)
      covered_ = covered;
    else
      covered->set_shown(false);
  }
  forms_.push_back(&container);
}

Container* Application::pop_form() {
  if (forms_.empty()) return nullptr;
  uncover();
  Container* leaving = forms_.back();
  transition_ = transition_for(static_cast<int>(leaving->animation_kind()));
  direction_ = -1;
  progress_ = 0.0;
  if (transition_ != Transition::none) {
    clear_snapshot();
    // The leaving form is drawn before it is hidden, because a hidden container draws none of its
    // controls.
    leaving->draw(snapshot_, POINT{0, 0});
    const SIZE size = snapshot_.size();
    if (transition_ == Transition::turning) turning_.prepare(size.cx, size.cy);
  }
  leaving->set_active(false);
  leaving->set_shown(false);
  forms_.pop_back();
  // The form below gets back the shown and active flags its push took away.
  if (Container* below = top_form()) {
    below->set_shown(true);
    below->set_active(true);
  }
  return leaving;
}

void Application::close() {
  // An inactive window runs no frames, so frame_done would never reach quit.
  if (!resident_ || inactive()) {
    quit();
    return;
  }
  close_progress_ = -1.0;
  quit_after_transition_ = true;
}

void Application::set_resident_container(std::unique_ptr<Container> container) {
  // The old resident's place in the stack and as covered_ are removed before the assignment below
  // destroys it.
  if (covered_ == resident_.get()) covered_ = nullptr;
  if (resident_) std::erase(forms_, resident_.get());
  resident_ = std::move(container);
}

void Application::clear_snapshot() {
  // Without a display the snapshot falls back to the screen's size.
  SIZE size{screen_width(), screen_height()};
  if (const display::Display* shown = get_display()) {
    const display::DisplayParameters parameters = shown->get_params();
    size = SIZE{parameters.width, parameters.height};
  }
  snapshot_.recreate(size.cx, size.cy);
  fill_white(snapshot_);
}

void Application::uncover() {
  if (!covered_) return;
  Container* covered = covered_;
  covered_ = nullptr;
  if (covered != top_form()) covered->set_shown(false);
}

void Application::draw_frame(RenderSurface& back_buffer, double dt) {
  if (long_operation_complete_ && !long_operation_running()) {
    // Cleared before the callback, so it fires once; while the task still runs, the flag waits.
    long_operation_complete_ = false;
    on_load_long_operation_complete(back_buffer);
  }
  Container* top = top_form();
  if (!top) return;
  top->update(dt);
  // At speed 2, a frame of 0.25 s moves progress by 0.5, so a transition lasts half a second; at 1
  // it ends and a scale's covered form is hidden.
  progress_ += kTransitionSpeed * dt;
  if (progress_ >= 1.0) {
    progress_ = 1.0;
    transition_ = Transition::none;
    uncover();
  }
  fill_white(back_buffer);
  const DrawForm draw_top = [top](RenderSurface& target, POINT position) { top->draw(target, position); };
  switch (transition_) {
    case Transition::none:
      top->draw(back_buffer, POINT{0, 0});
      break;
    case Transition::slide:
      draw_slide(back_buffer, snapshot_, progress_, direction_, draw_top);
      break;
    case Transition::scale: {
      DrawForm draw_below;
      // With a single form on the stack, the scale gets no form to draw below.
      if (forms_.size() >= 2) {
        Container* below = forms_[forms_.size() - 2];
        draw_below = [below](RenderSurface& target, POINT position) { below->draw(target, position); };
      }
      draw_scale(back_buffer, snapshot_, progress_, direction_, draw_top, draw_below);
      break;
    }
    case Transition::turning:
      turning_.draw(back_buffer, snapshot_, progress_, direction_, [top](RenderSurface& sheet) {
        fill_white(sheet);
        top->draw(sheet, POINT{0, 0});
      });
      break;
  }
}

void Application::frame_done() {
  if (!quit_after_transition_ || !resident_) return;
  // Steps of 0.25 take the progress from -1 to -0.5 and then to 0, which quits; std::min keeps it
  // from passing 0.
  close_progress_ = std::min(0.0, close_progress_ + kTransitionSpeed * frame_step());
  if (close_progress_ >= 0.0) {
    quit_after_transition_ = false;
    quit();
  }
}

bool Application::frames_on_demand() const { return resident_ && top_form() == resident_.get(); }

std::optional<DWORD> Application::frame_wait() {
  // Any other top form keeps the base class's pacing.
  if (!frames_on_demand()) return GameWithDisplay::frame_wait();
  const Container* top = top_form();
  const bool moving =
      transition_ != Transition::none || quit_after_transition_ || long_operation_complete_ || top->is_animating();
  // Nothing moves, so the frame waits until the top form next changes.
  if (!moving) return top->time_to_change();
  const DWORD since = GetTickCount() - previous_frame_start();
  // With 30 ms since the last frame start it waits 20 more; past 50 ms it draws at once, and the
  // unsigned subtraction survives the tick wrap.
  return since >= kResidentPause ? 0 : kResidentPause - since;
}

void Application::on_key_down(int engine_key) {
  if (Container* top = top_form()) top->on_key_down(engine_key);
}

void Application::on_char(char16_t character) {
  if (Container* top = top_form()) top->on_char(std::u16string_view(&character, 1));
}

void Application::on_key_up(int engine_key) {
  if (Container* top = top_form()) top->on_key_up(engine_key);
}

void Application::on_pen_down(int x, int y, DWORD) {
  // The pen's time is not passed on; the event's third field is always 0.
  if (Container* top = top_form()) top->on_pen_down(PenEvent{x, y, 0});
}

void Application::on_pen_move(int x, int y, DWORD) {
  if (Container* top = top_form()) top->on_pen_move(PenEvent{x, y, 0});
}

void Application::on_pen_up(int x, int y, DWORD) {
  if (Container* top = top_form()) top->on_pen_up(PenEvent{x, y, 0});
}

}  // namespace skinner
