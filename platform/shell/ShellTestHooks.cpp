/*
 * Keeps every shell test hook in one mutex-guarded Hooks record. The testing functions turn hooks
 * on and return copies of the records. The hooks functions, called from the shell's own calls,
 * check a hook, record the call and return the hook's answer. Each hook stays off until its setter
 * runs and goes off again after reset_hooks.
 */
#include "platform/shell/ShellTestHooks.h"

#include <deque>
#include <mutex>
#include <optional>

#include "platform/shell/InputPanel.h"
#include "platform/shell/ShellHooks.h"

namespace platform::shell {
namespace {

// answering_boxes is kept apart from box_answers because an empty queue still means "answer IDOK".
// A gesture_answer of nullopt means that hook is off.
struct Hooks {
  std::mutex mutex;
  testing::MenuChooser menu_chooser;
  std::vector<testing::ShownMenu> shown_menus;
  bool answering_boxes = false;
  std::deque<int> box_answers;
  std::vector<testing::ShownMessageBox> shown_boxes;
  std::optional<DWORD> gesture_answer;
  std::vector<testing::AskedGesture> gestures;
  bool recording_sip = false;
  std::vector<testing::SipPreference> sip_preferences;
  bool recording_back = false;
  int back_calls = 0;
};

Hooks& hooks_state() {
  // Never deleted, so the hooks survive static destruction.
  static auto* instance = new Hooks;
  return *instance;
}

// Returns the first non-separator whose caption matches exactly, case included, so among
// duplicates the first wins.
const testing::MenuEntry* entry_by_caption(const std::vector<testing::MenuEntry>& entries,
                                           std::u16string_view caption) {
  for (const testing::MenuEntry& entry : entries)
    if (!(entry.flags & MF_SEPARATOR) && entry.caption == caption) return &entry;
  return nullptr;
}

}  // namespace

namespace testing {

void set_menu_chooser(MenuChooser chooser) {
  std::lock_guard lock(hooks_state().mutex);
  hooks_state().menu_chooser = std::move(chooser);
}

MenuChooser choose_by_captions(std::vector<std::u16string> path) {
  // Each caption is looked up in the current level, and the walk descends only into MF_POPUP
  // entries. A caption after a leaf, or an empty path, gives 0. A path ending on a sub-menu
  // returns that entry's id.
  return [path = std::move(path)](const ShownMenu& menu) -> UINT {
    const std::vector<MenuEntry>* level = &menu.entries;
    const MenuEntry* reached = nullptr;
    for (const std::u16string& caption : path) {
      if (!level) return 0;
      reached = entry_by_caption(*level, caption);
      if (!reached) return 0;
      level = (reached->flags & MF_POPUP) ? &reached->entries : nullptr;
    }
    return reached ? reached->id : 0;
  };
}

MenuChooser dismiss_menus() {
  // Unlike a null chooser, which brings back the real popup, this keeps menus recorded while
  // nothing is ever chosen.
  return [](const ShownMenu&) -> UINT { return 0; };
}

std::vector<ShownMenu> shown_menus() {
  std::lock_guard lock(hooks_state().mutex);
  return hooks_state().shown_menus;
}

void answer_message_boxes(std::vector<int> answers) {
  std::lock_guard lock(hooks_state().mutex);
  hooks_state().answering_boxes = true;
  // Replaces any queued answers, which are taken front first.
  hooks_state().box_answers.assign(answers.begin(), answers.end());
}

std::vector<ShownMessageBox> shown_message_boxes() {
  std::lock_guard lock(hooks_state().mutex);
  return hooks_state().shown_boxes;
}

void answer_gestures(DWORD answer) {
  std::lock_guard lock(hooks_state().mutex);
  // Even an answer of 0 turns the hook on, since the optional then holds a value.
  hooks_state().gesture_answer = answer;
}

std::vector<AskedGesture> asked_gestures() {
  std::lock_guard lock(hooks_state().mutex);
  return hooks_state().gestures;
}

void record_sip_preferences() {
  std::lock_guard lock(hooks_state().mutex);
  hooks_state().recording_sip = true;
}

std::vector<SipPreference> sip_preferences() {
  std::lock_guard lock(hooks_state().mutex);
  return hooks_state().sip_preferences;
}

void record_navigate_back() {
  std::lock_guard lock(hooks_state().mutex);
  hooks_state().recording_back = true;
}

int navigate_back_calls() {
  std::lock_guard lock(hooks_state().mutex);
  return hooks_state().back_calls;
}

void reset_hooks() {
  {
    std::lock_guard lock(hooks_state().mutex);
    Hooks& h = hooks_state();
    h.menu_chooser = nullptr;
    h.shown_menus.clear();
    h.answering_boxes = false;
    h.box_answers.clear();
    h.shown_boxes.clear();
    h.gesture_answer.reset();
    h.gestures.clear();
    h.recording_sip = false;
    h.sip_preferences.clear();
    h.recording_back = false;
    h.back_calls = 0;
  }
  // Runs after the lock is released, so the hooks' mutex is not held while the input panel resets.
  reset_input_panel();
}

}  // namespace testing

namespace hooks {

bool menu_chooser_set() {
  std::lock_guard lock(hooks_state().mutex);
  return static_cast<bool>(hooks_state().menu_chooser);
}

UINT choose_menu(const testing::ShownMenu& menu) {
  testing::MenuChooser chooser;
  {
    std::lock_guard lock(hooks_state().mutex);
    // The menu is recorded before the chooser runs, so the chooser already sees it in
    // shown_menus(). The copy keeps the chooser alive even if a new one is set meanwhile.
    hooks_state().shown_menus.push_back(menu);
    chooser = hooks_state().menu_chooser;
  }
  // Called without the lock: a chooser may look at the records or call the shell.
  return chooser ? chooser(menu) : 0;
}

std::optional<int> answer_message_box(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) {
  std::lock_guard lock(hooks_state().mutex);
  Hooks& h = hooks_state();
  if (!h.answering_boxes) return std::nullopt;
  // With answers {IDYES}, the first box gets IDYES and every later box gets IDOK.
  h.shown_boxes.push_back({owner, std::u16string(caption), std::u16string(text), type});
  if (h.box_answers.empty()) return IDOK;
  int answer = h.box_answers.front();
  h.box_answers.pop_front();
  return answer;
}

std::optional<DWORD> answer_gesture(HWND window, POINT point, DWORD flags) {
  std::lock_guard lock(hooks_state().mutex);
  Hooks& h = hooks_state();
  if (!h.gesture_answer) return std::nullopt;
  // Each call is recorded with the answer it received.
  h.gestures.push_back({window, point, flags, *h.gesture_answer});
  return *h.gesture_answer;
}

bool record_sip_preference(HWND window, int state) {
  std::lock_guard lock(hooks_state().mutex);
  // Returns false while off, so the caller carries out the real behaviour.
  if (!hooks_state().recording_sip) return false;
  hooks_state().sip_preferences.push_back({window, state});
  return true;
}

bool recording_sip_preferences() {
  std::lock_guard lock(hooks_state().mutex);
  return hooks_state().recording_sip;
}

bool record_navigate_back() {
  std::lock_guard lock(hooks_state().mutex);
  // Calls are counted only while recording, and reset_hooks sets the count back to 0.
  if (!hooks_state().recording_back) return false;
  ++hooks_state().back_calls;
  return true;
}

}  // namespace hooks
}  // namespace platform::shell
