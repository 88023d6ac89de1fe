// The platform part under a skinned edit. On a touch-screen device the edit draws and edits
// its text itself and the part does nothing. On a Smartphone a native edit window of the
// device lies over the control, so that the phone's own text entry works, and the part keeps
// the two in step.
#pragma once

#include <memory>
#include <string_view>

#include "base/Point.h"
#include "skin/FormImpl.h"

namespace skinner {

class ControlEdit;

class ControlEditImpl {
 public:
  virtual ~ControlEditImpl() = default;
  ControlEditImpl(const ControlEditImpl&) = delete;
  ControlEditImpl& operator=(const ControlEditImpl&) = delete;

  // "TextDefault" or "Numbers"; other texts change nothing.
  virtual void set_input_mode(std::u16string_view mode);
  virtual void set_text(std::u16string_view text);
  // Moves the keyboard focus to a native window of the part; whether there is one.
  virtual bool take_focus();
  virtual void set_selection(int start, int end);
  virtual void set_readonly(bool readonly);
  virtual void set_visible(bool visible);
  virtual void on_focus_gained();
  virtual void on_focus_lost();
  virtual void set_rect(const liba::Point& position, const liba::Point& size);

  // Whether the edit draws its own text, selection and caret and edits by itself.
  bool self_drawn() const { return self_drawn_; }

 protected:
  explicit ControlEditImpl(bool self_drawn) : self_drawn_(self_drawn) {}

 private:
  bool self_drawn_;
};

// Touch-screen devices: every operation does nothing; the edit is self-drawn.
class ControlEditPlainImpl final : public ControlEditImpl {
 public:
  ControlEditPlainImpl() : ControlEditImpl(true) {}
};

// Smartphones: a hidden child window of the class "edit" on the form window, shown with the
// control and placed over it. Keys typed in it also reach the form (so Up and Down move the
// form's focus), its changes of text reach the skinned edit, and its gaining the focus
// focuses the skinned edit.
class ControlEditNativeImpl final : public ControlEditImpl {
 public:
  explicit ControlEditNativeImpl(ControlEdit& edit);
  ~ControlEditNativeImpl() override;

  void set_input_mode(std::u16string_view mode) override;
  void set_text(std::u16string_view text) override;
  bool take_focus() override;
  void set_selection(int start, int end) override;
  void set_readonly(bool readonly) override;
  void set_visible(bool visible) override;
  void on_focus_gained() override;
  void on_focus_lost() override;
  void set_rect(const liba::Point& position, const liba::Point& size) override;

  HWND edit_window() const { return edit_window_.hwnd(); }
  HWND form_window() const { return form_window_.hwnd(); }

 private:
  // The native edit's messages.
  class EditWindow final : public ControlSubclass {
   public:
    explicit EditWindow(ControlEditNativeImpl& owner) : owner_(owner) {}
    LRESULT window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) override;

   private:
    ControlEditNativeImpl& owner_;
  };
  // The form window's messages: the edit's change notifications arrive there.
  class FormWindow final : public ControlSubclass {
   public:
    explicit FormWindow(ControlEditNativeImpl& owner) : owner_(owner) {}
    LRESULT window_proc(UINT message, WPARAM wParam, LPARAM lParam, bool& call_default) override;

   private:
    ControlEditNativeImpl& owner_;
  };

  // Whether the window is the form window or lies in it.
  bool is_ours(HWND window) const;
  void focus_arrived(HWND previous);
  void focus_left(HWND next) const;
  void forward_key(UINT message, WPARAM virtual_key) const;
  void text_changed();

  ControlEdit& edit_;
  EditWindow edit_window_{*this};
  FormWindow form_window_{*this};
};

// The native part on a Smartphone, the plain part elsewhere.
std::unique_ptr<ControlEditImpl> create_edit_impl(ControlEdit& edit);

}  // namespace skinner
