#include "skin/FormCombo.h"

#include "base/Log.h"
#include "skin/FormImpl.h"
#include "win32/shell.h"
#include "win32/window.h"

namespace skinner {
namespace {

// WM_KEYDOWN's lParam: the key was already down (an auto-repeat).
constexpr LPARAM kPreviousKeyState = LPARAM{1} << 30;

}  // namespace

// Remembers whether the key-down being handled is an auto-repeat: the form only hears the
// engine key. It sees the window's messages before the form window does.
class FormCombo::KeyWatch final : public ControlSubclass {
 public:
  explicit KeyWatch(HWND window) { attach(window); }

  bool repeating() const { return repeating_; }

  LRESULT window_proc(UINT message, WPARAM, LPARAM lParam, bool&) override {
    switch (message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        repeating_ = (lParam & kPreviousKeyState) != 0;
        break;
      case WM_CHAR:
        // Only a character that came without its key is dispatched (an input panel's): a
        // press of its own.
        repeating_ = false;
        break;
      default:
        break;
    }
    return 0;
  }

 private:
  bool repeating_ = false;
};

FormCombo::FormCombo(Form& owner, Properties& properties, std::u16string_view form_name, Listener* listener,
                     const liba::Point& position, const liba::Point& size)
    : Form(std::make_unique<FormImpl>(*this, owner, position, size), &owner, properties, form_name, listener) {
  const HWND window = hwnd();
  key_watch_ = std::make_unique<KeyWatch>(window);
  // Building the form placed the window by the skin form's start position: back to the
  // rectangle asked for.
  MoveWindow(window, position.x, position.y, size.x, size.y, FALSE);
  set_rect({0, 0}, size);
  os::Log::get() << "FormCombo::FormCombo 1\n";
  SetFocus(window);
  // Top-level where it lies on the screen, so that it may reach beyond its owner.
  SetParent(window, nullptr);
  os::Log::get() << "FormCombo::FormCombo 2\n";
  SetCapture(window);
  ShowWindow(window, SW_SHOW);
  os::Log::get() << "FormCombo::FormCombo 3\n";
}

FormCombo::~FormCombo() = default;

bool FormCombo::on_key_down(int key) {
  const bool closing_key = key == key::ESCAPE || key == key::ACTION;
  if (closing_key && key_watch_->repeating()) return true;
  const bool handled = Form::on_key_down(key);
  if (!closing_key) return handled;
  close();
  return true;
}

void FormCombo::place_window() {}

bool FormCombo::can_close() {
  os::Log::get() << "FormCombo::can_close 1\n";
  return true;
}

}  // namespace skinner
