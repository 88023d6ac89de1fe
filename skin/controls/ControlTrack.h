// A value between 0 and 1 that the pen proposes and the form decides. ControlTrack turns pen
// drags into proposals (on_track) and never sets its own value from the pen, so a form may
// refuse or quantise what the pen asks for; set_value stores what the form chose.
// ControlProgress draws the value as a bar filling from one of four edges, with a thumb at the
// end of the filled part.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "skin/Control.h"

namespace skinner {

class ControlTrack : public Control {
 public:
  ControlTrack(Container& container, std::u16string_view name, Mode mode);
  ~ControlTrack() override;

  // ---- Control operations the track refines ----
  // While a drag runs, every move proposes the value under the pen.
  void on_pointer_move(const liba::Point& point) override;
  // A press (also the second of a double tap) starts a drag and proposes the value under the pen.
  void on_pointer_down(const liba::Point& point, int flag) override;
  void on_pointer_up(const liba::Point& point, int flag) override;
  void load() override;

  // Raises on_track with this control as the sender and the value split by track_words.
  using Control::on_track;
  virtual void on_track(double value);
  // Raises on_value_changed with this control as the sender.
  using Control::on_value_changed;
  virtual void on_value_changed();
  // The value the pen at the point stands for; the plain track knows no geometry: 0.
  virtual double value_at(const liba::Point& point) const;

  // Clamped to [0, 1]; when it differs from the stored value it is stored, on_value_changed
  // is raised and the control repaints. Not a number changes nothing.
  void set_value(double value);
  double get_value() const { return value_; }
  bool dragging() const { return dragging_; }

  // The two words on_track carries: the value's 64 bits, low half first, so the form reads
  // the value back exactly on every word size.
  static std::pair<std::intptr_t, std::intptr_t> track_words(double value);
  static double track_value(std::intptr_t first, std::intptr_t second);

  const Picture& background() const { return background_; }
  const Picture& thumb() const { return thumb_; }
  const Picture& thumb_disabled() const { return thumb_disabled_; }

 private:
  void load_track();

  Picture background_;
  Picture thumb_;
  Picture thumb_disabled_;
  double value_ = 0.0;
  bool dragging_ = false;
};

// Where a bar fills from.
namespace orientation {
enum : int { FROM_TOP = 0, FROM_RIGHT = 1, FROM_BOTTOM = 2, FROM_LEFT = 3 };
}

class ControlProgress : public ControlTrack {
 public:
  ControlProgress(Container& container, std::u16string_view name, Mode mode);
  ~ControlProgress() override;

  // Background, filled part, thumb (enabled or disabled), then the focus picture.
  bool paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) override;
  void load() override;
  // The pen's place along the bar with the thumb's half length taken off both ends,
  // clamped to [0, 1]; 0 when the bar is no longer than its thumb or the orientation is
  // unknown.
  double value_at(const liba::Point& point) const override;

  // (position, size) of the filled part and of the thumb for a fraction of the bar.
  std::pair<liba::Point, liba::Point> filled_rect(double fraction) const;
  std::pair<liba::Point, liba::Point> thumb_rect(double fraction) const;

  int orientation() const { return orientation_; }
  // Scaled by the skin.
  int track_size() const { return track_size_; }
  const Picture& progress() const { return progress_; }

 private:
  void load_progress();
  // Painting treats an orientation it does not know as filling from the left.
  int drawn_orientation() const;
  // The length the filled part can take: the bar's length less the thumb's.
  int travel(int drawn) const;

  Picture progress_;
  int orientation_ = orientation::FROM_LEFT;
  int track_size_ = 0;
};

}  // namespace skinner
