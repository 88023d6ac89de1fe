// One of the platform's common date controls on a skinned form: a month calendar, a date
// picker or a time picker, as the skin's "Appearance" says. The native window is a child of
// the form window that draws itself; the control keeps the value across reloads, colours the
// calendar from the skin and links the keyboard focus both ways between the native window and
// the form. Only Tab and Shift+Tab leave a focused native window (every other key, arrows and
// Enter included, is the native control's); the soft keys and Back still reach the form.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "skin/Control.h"
#include "win32/window.h"

namespace skinner {

class ControlDateTime : public Control {
 public:
  enum class Appearance { calendar, date_picker, time_picker };

  // Reads its properties, makes the native window and places it.
  ControlDateTime(Container& container, std::u16string_view name, Mode mode);
  // Destroys the native window, its subclassing removed first.
  ~ControlDateTime() override;

  // ---- Control operations the control refines ----
  // The keyboard focus goes to the native window.
  void on_focus_gained() override;
  // The keyboard focus goes back to the form window, only while that is the active window:
  // a form being deactivated must not pull the focus back from the form that took it.
  void on_focus_lost() override;
  // Shows or hides the native window.
  void set_active(bool active) override;
  // Places the native window every time, even for an unchanged rectangle: a window made by
  // a reload is only placed this way. A calendar takes its minimum size, centred in the
  // rectangle (beyond it when the rectangle is smaller); a picker fills the rectangle.
  void set_rect(const liba::Point& position, const liba::Point& size) override;
  // Rereads the appearance and colours and makes a new native window holding the value the
  // old one showed (and the keyboard focus, when the old one had it).
  void load() override;

  // The native window's value; the zero value when it has none to give. Without a window,
  // the stored value.
  os::DateTime get_value() const;
  // Stores the value and hands it to the native window, which may refuse a date outside its
  // range (it then keeps the date it showed).
  void set_value(const os::DateTime& value);

  Appearance appearance() const { return appearance_; }
  HWND native_window() const;
  const Color& background_colour() const { return background_; }
  const Color& title_background_colour() const { return title_background_; }
  const Color& text_colour() const { return text_; }
  const Color& title_text_colour() const { return title_text_; }

 private:
  class NativeWindow;

  void load_date_time();
  void make_native_window();
  void send_colours() const;
  void place_native_window() const;

  Color background_;
  Color title_background_;
  Color text_;
  Color title_text_;
  Appearance appearance_ = Appearance::calendar;
  std::unique_ptr<NativeWindow> native_;
  os::DateTime value_;
};

}  // namespace skinner
