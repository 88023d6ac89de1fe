/*
 * A skinned top-level form: a named container that owns its platform window through
 * FormImplHolder, keeps the list of live forms and the current modal form, and places its window
 * by the skin's start-position values. Construction registers the form, reads its form properties
 * and adds its extra controls; load rereads them and lays the children out again. do_modal shows
 * the form, runs the window's loop and then restores the previous modal form and full-screen
 * state. The form also keeps its menu items in order and at most one main menu, marking the menu
 * dirty on every change.
 */
#include "skin/Form.h"

#include <algorithm>
#include <cstdint>

#include "base/Log.h"
#include "skin/FormImpl.h"
#include "skin/Properties.h"
#include "skin/controls/ControlButtonBase.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace skinner {
namespace {

std::vector<Form*>& live_list() {
  static std::vector<Form*> forms;
  return forms;
}

// The form whose do_modal loop is innermost; do_modal saves and restores the previous one, so
// nested modal forms unwind in order.
Form* modal_form = nullptr;

// The do_modal steps, each after a time stamp.
void log_modal_step(int step) {
  os::Log::get() << static_cast<std::uint64_t>(GetTickCount()) << " Form::do_modal: " << step << "\n";
}

struct Axis {
  int position;
  int size;
};

// One axis of the window placement by a start-position value.
Axis place_axis(int start_position, int current_position, int current_size, int needed, int skin_position,
                int work_position, int work_size, int reference_position, int reference_size) {
  // Worked example for one axis, with the work area at 0 of size 800 and a needed size of 300: 0
  // gives the skin's Position, 1 centres at 250, 2 centres on the owner (or on the work area when
  // there is none), 3 starts at 0 with max(300, 800) = 800, 4 starts at 0, and 5 ends at the far
  // edge, at 500; any other value keeps the current place and size.
  switch (start_position) {
    case 0:
      return {skin_position, needed};
    case 1:
      return {work_position + (work_size - needed) / 2, needed};
    case 2:
      return {reference_position + (reference_size - needed) / 2, needed};
    case 3:
      return {work_position, std::max(needed, work_size)};
    case 4:
      return {work_position, needed};
    case 5:
      return {work_position + work_size - needed, needed};
    default:
      return {current_position, current_size};
  }
}

}  // namespace

FormImplHolder::FormImplHolder(std::unique_ptr<FormImpl> window) : window_(std::move(window)) {}

FormImplHolder::~FormImplHolder() = default;

Form::Form(Form* owner, Properties& properties, std::u16string_view form_name, Listener* listener)
    : FormImplHolder(std::make_unique<FormImpl>(*this, owner, true)),
      Container(this, properties, form_name, Mode::named, listener ? listener : this),
      owner_(owner) {
  construct();
}

Form::Form(std::unique_ptr<FormImpl> window, Form* owner, Properties& properties, std::u16string_view form_name,
           Listener* listener)
    : FormImplHolder(std::move(window)),
      Container(this, properties, form_name, Mode::named, listener ? listener : this),
      owner_(owner) {
  construct();
}

void Form::construct() {
  live_list().push_back(this);
  register_live_form(*this);
  load_form_properties();
  create_additional_controls();
}

Form::~Form() {
  // A form destroyed during its modal run must not stay the current modal form.
  if (modal_form == this) modal_form = nullptr;
  std::erase(live_list(), this);
  unregister_live_form(*this);
  // Automatic controls may still reach the form's menu registry while they go.
  destroy_additional_controls();
  background_.release();
  menu_items_.clear();
}

// ---- Container operations ----

void Form::set_focused_control(Control* control) {
  if (control == focused_control()) return;
  Container::set_focused_control(control);
  // The soft keys may depend on which control has the focus.
  mark_menu_dirty();
}

void Form::load() {
  Container::load();
  load_form_properties();
  // Applies the rectangle again so that the children are laid out with the reloaded properties.
  Container::set_rect(origin(), get_size());
}

void Form::load_form_properties() {
  background_ = get_form_picture_property(u"Background", Picture());
  start_position_ = get_form_int_property(u"StartPosition", 0);
  // Each axis defaults to the shared StartPosition, so one value places both axes unless an axis
  // overrides it.
  start_position_x_ = get_form_int_property(u"StartPositionX", start_position_);
  start_position_y_ = get_form_int_property(u"StartPositionY", start_position_);
  place_window();
  window().drop_back_buffer();
  mark_menu_dirty();
}

bool Form::on_key_down(int key) {
  if (Container::on_key_down(key)) return true;
  // Only keys that the children leave unhandled reach the default buttons: Enter presses the enter
  // button, and Back presses the escape button.
  ControlButtonBase* button = key == key::ACTION ? enter_button_ : key == key::ESCAPE ? escape_button_ : nullptr;
  if (!button) return false;
  button->set_pressed(true);
  return true;
}

bool Form::on_key_up(int key) {
  // Unlike key down, the release reaches the default button even when a child handled the key, so
  // the button is released.
  const bool handled = Container::on_key_up(key);
  ControlButtonBase* button = key == key::ACTION ? enter_button_ : key == key::ESCAPE ? escape_button_ : nullptr;
  if (!button) return handled;
  // A release from pressed is the click.
  button->set_pressed(false);
  return true;
}

// ---- The form's own operations ----

void Form::on_activate() {}
void Form::on_deactivate() {}

void Form::place_window() {
  // A value of 6 on either axis leaves the window where it is, and a zero client size skips
  // placement.
  if (start_position_x_ == 6 || start_position_y_ == 6) return;
  const liba::Point client = get_size();
  if (client == liba::Point{0, 0}) return;
  const liba::Point needed = get_needed_size();
  RECT rect{};
  GetWindowRect(hwnd(), &rect);
  const liba::Point current{rect.left, rect.top};
  const liba::Point skin_position = get_form_point_property(u"Position", {0, 0});
  const liba::Point current_size = os::point_max(client, needed);
  const auto [work_position, work_size] = FormImpl::get_work_area(true);
  liba::Point reference_position = work_position;
  liba::Point reference_size = work_size;
  // With an owner, value 2 centres on the owner's window position and client size instead of on
  // the work area.
  if (owner_) {
    RECT owner_rect{};
    GetWindowRect(owner_->hwnd(), &owner_rect);
    reference_position = {owner_rect.left, owner_rect.top};
    reference_size = owner_->get_size();
  }
  const Axis x = place_axis(start_position_x_, current.x, current_size.x, needed.x, skin_position.x, work_position.x,
                            work_size.x, reference_position.x, reference_size.x);
  const Axis y = place_axis(start_position_y_, current.y, current_size.y, needed.y, skin_position.y, work_position.y,
                            work_size.y, reference_position.y, reference_size.y);
  window().move_window({x.position, y.position}, {x.size, y.size});
}

bool Form::can_close() { return true; }

void Form::on_other_instance_started(const std::u16string&) { window().bring_to_front(); }

void Form::on_picture_failed_to_load(std::u16string_view picture_key) {
  // Only a form without an owner shows the message box, with the picture's name, scale and archive
  // when a stored picture has that key; an owned form passes the failure up to its owner, and each
  // modal form along the way closes.
  if (!owner_) {
    const std::u16string caption = properties().translate(u"on_picture_failed_to_load", u"Out of memory");
    std::u16string text;
    for (const Picture& picture : properties().store().pictures()) {
      const PictureRep* rep = picture.rep();
      if (!rep || rep->key().name != picture_key) continue;
      text = u"name=";
      text.append(rep->key().name).append(u"\nscale=");
      liba::append(text, rep->key().scale);
      text.append(u"\nbase_path=").append(rep->key().archive);
      break;
    }
    window().message_box(caption, text);
  }
  if (modal_) close();
  if (owner_) owner_->on_picture_failed_to_load(picture_key);
}

void Form::on_paint(Canvas& canvas, const liba::Point& position, const liba::Point& size) {
  paint(canvas, position, size);
}

void Form::do_modal() {
  Form* const previous = modal_form;
  modal_form = this;
  modal_ = true;
  end_requested_ = false;
  log_modal_step(1);
  log_modal_step(2);
  FormImpl::set_full_screen_state(full_screen_);
  // A form that ran before was hidden when it closed.
  ShowWindow(hwnd(), SW_SHOW);
  show(true);
  log_modal_step(3);
  // Blocks until the modal loop ends; the form is then hidden, and the full-screen state returns
  // to that of the previous modal form, or off when there is none.
  window().run_modal_loop();
  show(false);
  modal_ = false;
  modal_form = previous;
  if (!previous) {
    FormImpl::set_full_screen_state(false);
  } else {
    previous->mark_menu_dirty();
    FormImpl::set_full_screen_state(previous->is_full_screen());
  }
}

void Form::close() {
  if (window().is_drop_down()) {
    // The list closes itself when it loses the capture.
    ReleaseCapture();
    return;
  }
  os::Log::get() << "Form WM_CLOSE sent\n";
  SendMessageW(hwnd(), WM_CLOSE, 0, 0);
}

HWND Form::hwnd() const { return window().hwnd(); }

// ---- Menu entries ----

void Form::register_menu_item(MenuManager::Item& item) {
  const int order = item.get_order();
  // upper_bound keeps the list sorted by order and puts a new item after any items of equal order,
  // so equal orders stay in registration order.
  const auto at = std::upper_bound(menu_items_.begin(), menu_items_.end(), order,
                                   [](int value, MenuManager::Item* entry) { return value < entry->get_order(); });
  menu_items_.insert(at, &item);
  mark_menu_dirty();
}

void Form::unregister_menu_item(MenuManager::Item& item) {
  std::erase(menu_items_, &item);
  mark_menu_dirty();
}

void Form::register_menu_main(ControlMenuMain& menu) {
  // One main menu per form: registering a second menu, or unregistering a different one, is a
  // fatal error.
  if (main_menu_) os::fatal_error(u"Form::register_menu_main", u"Menu main is already exists");
  main_menu_ = &menu;
  mark_menu_dirty();
}

void Form::unregister_menu_main(ControlMenuMain& menu) {
  if (main_menu_ != &menu) os::fatal_error(u"Form::unregister_menu_main", u"Menus do not match");
  main_menu_ = nullptr;
  mark_menu_dirty();
}

void Form::mark_menu_dirty() { window().menu_manager().mark_dirty(); }

void Form::set_full_screen(bool full_screen) {
  const bool changed = full_screen != full_screen_;
  full_screen_ = full_screen;
  // Only the current modal form changes the global full-screen state; the menu bar is shown only
  // while the window is visible and the form is not full screen.
  if (changed && modal_form == this) FormImpl::set_full_screen_state(full_screen);
  window().menu_manager().set_visible(*this, IsWindowVisible(hwnd()) && !full_screen_);
}

const std::vector<Form*>& Form::all_forms() { return live_list(); }

Form* Form::current_modal_form() { return modal_form; }

const Properties* Form::holder() const { return &properties(); }

}  // namespace skinner
