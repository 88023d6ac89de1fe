// The shell's menu bar of one window: a top-level window of class "menu_worker" at the bottom
// of the screen, owned by the window it serves (its parent), never activated. Its buttons come
// from a template and change through the toolbar messages; a tap on a button, or the soft key
// of its place (F1 the first shown button, F2 the second), sends the parent the button's
// command. Every call except the lookups runs on the bar's thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/Resources.h"
#include "win32/menubar.h"

namespace platform::shell {

// The menu bar's window class.
inline constexpr char16_t menu_bar_class[] = u"menu_worker";

struct MenuBarButton {
  int command = 0;
  std::u16string text;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = TBSTYLE_BUTTON;
  int image = I_IMAGENONE;
  HMENU menu = nullptr;  // TBSTYLE_DROPDOWN
  DWORD_PTR data = 0;    // TBIF_LPARAM

  bool enabled() const { return (state & TBSTATE_ENABLED) != 0; }
  bool shown() const { return (state & TBSTATE_HIDDEN) == 0; }
};

class MenuBar final {
 public:
  MenuBar(HWND window, HWND parent, HWND owner, std::vector<resources::BarButton> buttons);
  ~MenuBar();
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  HWND window() const { return window_; }
  HWND parent() const { return parent_; }
  // The top-level window the bar belongs to: the parent's.
  HWND owner() const { return owner_; }

  std::vector<MenuBarButton> buttons() const;
  // SHMBOF_ bits of the key's override (0: none).
  WORD key_override(UINT virtual_key) const;
  // The index of the button the soft key (0 left, 1 right) stands for, -1 for none.
  int soft_key_button(int slot) const;

  // The window procedure's work.
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Does what a tap on the button does; false when there is no such button or it is
  // disabled.
  bool press(int index);
  // CommandBar_AddBitmap's work: the index of the first image added, -1 on failure.
  int add_bitmap(HINSTANCE module, int id, int count, int width, int height);

 private:
  struct Image;
  struct Layout;

  Layout layout(HDC dc) const;
  int hit(POINT point) const;
  void paint();
  void paint_smartphone(HDC dc, const Layout& layout);
  void paint_pocket(HDC dc, const Layout& layout);
  void draw_image(HDC dc, int index, POINT at, bool enabled) const;
  bool sip_button_shown() const;
  void toggle_input_panel();
  void redraw();

  const HWND window_;
  const HWND parent_;
  const HWND owner_;

  mutable std::mutex mutex_;
  std::vector<MenuBarButton> buttons_;
  std::map<UINT, WORD> overrides_;
  std::vector<std::unique_ptr<Image>> images_;
  // The button the pen or a soft key holds down (-1 none; sip_press the input-panel button),
  // and whether the pen is still over it.
  int pressed_ = -1;
  bool pressed_inside_ = false;
  bool pen_press_ = false;
};

// The bars of this process. All of these take the registry's lock only.
void add_menu_bar(std::shared_ptr<MenuBar> bar);
void remove_menu_bar(HWND window);
std::shared_ptr<MenuBar> find_menu_bar(HWND window);
// The newest bar owned by the top-level window, null when it has none.
std::shared_ptr<MenuBar> menu_bar_owned_by(HWND top_level);
std::vector<std::shared_ptr<MenuBar>> all_menu_bars();

// Bar messages of our own, posted by the soft keys: wParam the slot (0 left, 1 right),
// lParam 1 on press (the button shows pressed) and 0 on release (the button acts).
constexpr UINT soft_key_message = WM_USER + 0x7E0;

// Tells the shell's key filter and activation listener to the window family again
// (platform/shell/MenuBarKeys.cpp).
void install_shell_input();
// The active top-level window of the process as the shell sees it (never a bar or the title
// bar), null for none.
HWND active_top_level();

}  // namespace platform::shell
