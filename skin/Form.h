// One screen of a program: a container that owns a platform window, is built from the skin
// form of the same name, places its window on the screen, runs modally, closes, and hears of
// language changes, work-area changes and a second start of the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skin/Container.h"
#include "skin/LiveForm.h"
#include "skin/menu/MenuManager.h"
#include "win32/window.h"

namespace skinner {

class ControlButtonBase;
class ControlMenuMain;
class FormImpl;

// Owns the form's window. A separate base so that the window exists before the container
// part is made.
class FormImplHolder {
 public:
  FormImplHolder() = default;
  explicit FormImplHolder(std::unique_ptr<FormImpl> window);
  virtual ~FormImplHolder();
  FormImplHolder(const FormImplHolder&) = delete;
  FormImplHolder& operator=(const FormImplHolder&) = delete;

  FormImpl& window() const { return *window_; }

 protected:
  std::unique_ptr<FormImpl> window_;
};

class Form : public FormImplHolder, public Container, public LiveForm {
 public:
  // Makes the window (a top window, or a popup owned by the owner form's window), the
  // container part (mode named) and joins the live forms; then reads the form properties,
  // places the window and makes the skin's automatic controls. A null listener sends the
  // events to the form itself.
  Form(Form* owner, Properties& properties, std::u16string_view form_name, Listener* listener = nullptr);
  // With a window made elsewhere (a drop-down list, the home-screen item).
  Form(std::unique_ptr<FormImpl> window, Form* owner, Properties& properties, std::u16string_view form_name,
       Listener* listener = nullptr);
  ~Form() override;

  // ---- Container operations the form refines ----
  void set_focused_control(Control* control) override;
  // The container's load, the form properties, then the layout at the current area.
  void load() override;
  // Unhandled Enter / Back press the default buttons (released by on_key_up: the click
  // happens on release).
  bool on_key_down(int key) override;
  bool on_key_up(int key) override;

  // ---- The form's own operations ----
  virtual void on_activate();
  virtual void on_deactivate();
  // Chooses the window rectangle from the start-position values, the needed size and the
  // work area (or the owner form).
  virtual void place_window();
  virtual bool can_close();
  // Brings the form window (or, while it is disabled, its first enabled popup) to the front.
  virtual void on_other_instance_started(const std::u16string& command_line);
  virtual void on_picture_failed_to_load(std::u16string_view picture_key);
  // Paints the controls.
  virtual void on_paint(Canvas& canvas, const liba::Point& position, const liba::Point& size);

  // Shows the form and runs the window's modal loop until this form is closed; nested forms
  // stack, and the previous modal form and its full-screen state come back afterwards.
  void do_modal();
  // Sends the window WM_CLOSE (a drop-down form only lets go of the pen capture).
  void close();
  bool is_modal() const { return modal_; }
  // Set when the window accepted WM_CLOSE; a modal loop ends only on its own form's flag.
  bool end_requested() const { return end_requested_; }
  void set_end_requested(bool requested) { end_requested_ = requested; }
  Form* owner() const { return owner_; }
  HWND hwnd() const;
  const Picture& background() const { return background_; }

  // ---- Menu entries (kept sorted by order; any change marks the menu dirty) ----
  void register_menu_item(MenuManager::Item& item);
  void unregister_menu_item(MenuManager::Item& item);
  const std::vector<MenuManager::Item*>& menu_items() const { return menu_items_; }
  // At most one main menu per form; a second, or unregistering another, is fatal.
  void register_menu_main(ControlMenuMain& menu);
  void unregister_menu_main(ControlMenuMain& menu);
  ControlMenuMain* main_menu() const { return main_menu_; }
  void mark_menu_dirty();

  // The buttons pressed by Enter and by Back when no control handles them.
  void set_enter_button(ControlButtonBase* button) { enter_button_ = button; }
  void set_escape_button(ControlButtonBase* button) { escape_button_ = button; }

  void set_full_screen(bool full_screen);
  bool is_full_screen() const { return full_screen_; }

  // The live forms in creation order, and the form whose modal loop runs innermost.
  static const std::vector<Form*>& all_forms();
  static Form* current_modal_form();

  // ---- LiveForm ----
  const Properties* holder() const override;

 private:
  void construct();
  void load_form_properties();

  std::vector<MenuManager::Item*> menu_items_;
  ControlButtonBase* enter_button_ = nullptr;
  ControlButtonBase* escape_button_ = nullptr;
  bool modal_ = false;
  bool end_requested_ = false;
  Form* owner_;
  ControlMenuMain* main_menu_ = nullptr;
  Picture background_;
  int start_position_ = 0;
  int start_position_x_ = 0;
  int start_position_y_ = 0;
  bool full_screen_ = false;
};

}  // namespace skinner
