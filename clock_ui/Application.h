// The clock program's application: the game window with a stack of forms (containers), the
// top one on screen. Every frame updates the top form with the frame time, fills the back
// buffer white and draws the top form, or, while a form arrives or leaves, the transition its
// "AnimationKind" asks for: a slide, a scale from the centre, or a sheet turning over. Keys,
// characters and the pen go to the top form. Main thread only.
//
// The resident container's screen is drawn on demand: while something moves (a transition,
// an animation of a control, the close) at most every kResidentPause milliseconds, otherwise
// only after a message for the window and when the form's own time_to_change comes, so that
// a clock face that shows hours and minutes wakes once a minute.
//
// Lifetime: the forms on the stack are borrowed and must outlive their time on it; the
// resident container is owned. The skin holder of every form must outlive the application.
#pragma once

#include <memory>
#include <vector>

#include "clock_ui/GameWithDisplay.h"
#include "clock_ui/RenderSurface.h"
#include "clock_ui/Transitions.h"
#include "win32/win32.h"

namespace skinner {

class Container;

// Seconds between two moments of the tick count.
class TickTimer final {
 public:
  // Started at once.
  TickTimer();
  void reset();
  // The seconds since the last reset or lap; the timer starts again from now.
  double lap();

 private:
  DWORD mark_ = 0;
};

// Registers the one application of the process before anything else of it is made, so that a
// second one ends the program before it touches the window system.
class ApplicationInstance {
 public:
  ApplicationInstance(const ApplicationInstance&) = delete;
  ApplicationInstance& operator=(const ApplicationInstance&) = delete;

 protected:
  ApplicationInstance();
  ~ApplicationInstance();
  static ApplicationInstance* instance();
};

class Application : private ApplicationInstance, public GameWithDisplay {
 public:
  // What the frame draws between two forms.
  enum class Transition : int { none = 0, slide = 1, scale = 5, turning = 6 };

  // The bounds of the transition's progress, which runs at twice the frame time, and the
  // shortest time from the start of one frame of the resident container to the next while
  // something moves, so that the clock face runs at 20 frames per second at most.
  static constexpr double kTransitionSpeed = 2.0;
  static constexpr DWORD kResidentPause = 50;

  explicit Application(const Descriptor& descriptor);
  ~Application() override;

  // The live application, or null.
  static Application* get_instance();

  // Reloads the form's skin (timed in the log), shows and activates it, takes the snapshot
  // its transition starts from, deactivates and hides the form it covers (a scale keeps the
  // covered form shown until the new one has grown over it), and puts it on top.
  void push_form(Container& container);
  // The top form leaves with its transition run backwards; the form below is shown and
  // activated. The form that left is returned (the caller may destroy it at once); null with
  // an empty stack.
  Container* pop_form();
  // With a resident container, its close progress runs from -1 to 0 and the program ends
  // then; without one, or while the window is inactive (no frame would run), at once.
  void close();

  Container* top_form() const { return forms_.empty() ? nullptr : forms_.back(); }
  const std::vector<Container*>& forms() const { return forms_; }
  Transition transition() const { return transition_; }
  int transition_direction() const { return direction_; }
  double transition_progress() const { return progress_; }
  const RenderSurface& snapshot() const { return snapshot_; }
  const TurningTransition& turning() const { return turning_; }

  // A container the application owns and whose close progress ends the program.
  void set_resident_container(std::unique_ptr<Container> container);
  Container* resident_container() const { return resident_.get(); }
  // -1 when closing starts, 0 when it is done.
  double close_progress() const { return close_progress_; }

  // The transition a form's "AnimationKind" (as a number) asks for: the sideways and vertical
  // kinds and any unknown one slide.
  static Transition transition_for(int animation_kind);

 protected:
  // Update, transition and drawing of the top form.
  void draw_frame(RenderSurface& back_buffer, double dt) override;
  // Ends the program once a resident container has closed.
  void frame_done() override;
  // With the resident container on top: paced while something moves, else when a message
  // comes or the form's time_to_change says.
  std::optional<DWORD> frame_wait() override;
  bool frames_on_demand() const override;

  void on_key_down(int engine_key) override;
  void on_char(char16_t character) override;
  void on_key_up(int engine_key) override;
  void on_pen_down(int x, int y, DWORD time) override;
  void on_pen_move(int x, int y, DWORD time) override;
  void on_pen_up(int x, int y, DWORD time) override;

  // A long start-up task of the program, and its end with the frame it may draw into.
  virtual void load_long_operation() {}
  virtual void on_load_long_operation_complete(RenderSurface&) {}
  // Whether the long task still runs; while it does, its completion waits.
  virtual bool long_operation_running() const { return false; }
  // The next drawn frame after the task ends calls on_load_long_operation_complete once.
  void set_long_operation_complete() { long_operation_complete_ = true; }

 private:
  // The snapshot at the display's size, white.
  void clear_snapshot();
  // Hides the form a scale kept shown under the arriving one.
  void uncover();

  std::vector<Container*> forms_;
  RenderSurface snapshot_;
  Transition transition_ = Transition::none;
  int direction_ = 0;
  double progress_ = 0.0;
  TurningTransition turning_;
  bool long_operation_complete_ = false;
  bool quit_after_transition_ = false;
  std::unique_ptr<Container> resident_;
  double close_progress_ = 0.0;
  Container* covered_ = nullptr;
};

}  // namespace skinner
