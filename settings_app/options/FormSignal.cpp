#include "settings_app/options/FormSignal.h"

#include <utility>

#include "base/Log.h"
#include "base/Path.h"
#include "model/AppModel.h"
#include "model/AttentionSound.h"
#include "settings_app/options/ApplyOrCancel.h"
#include "skin/Properties.h"
#include "skin/menu/MenuManager.h"

using skinner::FileEntry;
using skinner::Mode;

namespace {

Settings& settings() { return AppModel::get_instance()->get_settings(); }

// The name the language file gives the sound that ships with Bellwick.
constexpr std::u16string_view kBuiltInSoundKey = u"txtBuiltInSound";

}  // namespace

FormSignal::FormSignal(skinner::Form* owner, skinner::Properties& properties)
    : Form(owner, properties, u"FormSignal"),
      menu_(*this, u"menu", Mode::named),
      files_(*this, u"listFiles", Mode::named),
      indicator_(*this, u"btnIndicator", Mode::named),
      file_(*this, u"frmFile", Mode::named),
      apply_item_(*this, u"mitApply", u"Done", 1, skinner::kBindingOk),
      cancel_item_(*this, u"mitCancel", u"Cancel", 2, skinner::kBindingMenu) {
  skinner::ControlFileList& files = file_list();
  for (std::u16string_view extension : {u"mp3", u"wav", u"ogg"}) files.add_filter(extension);
  indicator_.set_enabled(false);
  show_stored();
  // The controls came after the form placed itself; their needs count now.
  place_window();
  quiet_selection_ = false;
}

FormSignal::~FormSignal() {
  quiet_selection_ = true;
  timer_.cancel();
  if (preview_) preview_->stop();
  preview_.reset();
}

void FormSignal::show_stored() {
  // Selecting the stored sound does not play it.
  const bool quiet = std::exchange(quiet_selection_, true);
  file_list().set_path(settings().get_attention(), true);
  quiet_selection_ = quiet;
  show_attention_sound();
}

void FormSignal::show_attention_sound() {
  const std::u16string& chosen = settings().get_attention();
  if (is_playable_sound(chosen)) {
    file_.set_text(os::path_base_name(chosen));
  } else {
    file_.set_text(properties().translate(kBuiltInSoundKey, kBuiltInSoundKey));
  }
}

bool FormSignal::preview_current() {
  const FileEntry entry = file_list().get_current_entry();
  if (entry.kind != FileEntry::FILE) return false;
  // The old preview stops before the new one opens the device.
  if (preview_) preview_->stop();
  preview_.reset();
  preview_ = std::make_unique<Sound>(entry.name, settings().get_volume());
  preview_->play();
  indicator_.set_enabled(true);
  indicator_.set_checked(true);
  file_.set_text(os::path_base_name(entry.name));
  timer_.start(kIndicatorPeriod);
  return true;
}

bool FormSignal::on_key_down(int key) {
  switch (key) {
    case skinner::key::ACTION:
      // Elsewhere (the indicator, a soft key) the action key keeps its usual meaning.
      if (files_.is_focused() && preview_current()) return true;
      return Form::on_key_down(key);
    case skinner::key::UP:
    case skinner::key::DOWN: {
      moved_by_keys_ = true;
      if (!files_.is_focused()) files_.set_focus();
      const bool handled = Form::on_key_down(key);
      files_.set_focus();
      // A key at the first or last row moves nothing and raises no activation that would
      // clear the flag; a stale flag would swallow the next tap.
      moved_by_keys_ = false;
      return handled;
    }
    case skinner::key::LEFT:
    case skinner::key::RIGHT:
      focus_next(key == skinner::key::RIGHT);
      return true;
    default:
      return Form::on_key_down(key);
  }
}

bool FormSignal::on_item_activated(skinner::Control* sender) {
  // The file list reports its first selection while the browser is still making it, before
  // the browser holds it; a selection the form makes itself plays nothing anyway.
  if (quiet_selection_) return true;
  if (sender != &file_list()) return Form::on_item_activated(sender);
  if (moved_by_keys_) {
    moved_by_keys_ = false;
    return true;
  }
  preview_current();
  return true;
}

bool FormSignal::on_click_broadcast(skinner::Control* sender, const liba::Point& point) {
  os::Log::get() << "FormSignal::on_click_broadcast player.get = '" << (preview_ != nullptr) << "'\n";
  if (sender != &indicator_) return Form::on_click_broadcast(sender, point);
  if (!preview_) return true;
  os::Log::get() << "FormSignal::on_click_broadcast 1\n";
  if (!indicator_.is_checked()) {
    os::Log::get() << "FormSignal::on_click_broadcast 3\n";
    preview_->stop();
  } else {
    os::Log::get() << "FormSignal::on_click_broadcast 2\n";
    preview_->stop();
    preview_->play();
    timer_.start(kIndicatorPeriod);
  }
  return true;
}

void FormSignal::on_timer() {
  if (preview_ && preview_->is_playing()) {
    indicator_.set_checked(true);
    timer_.start(kIndicatorPeriod);
  } else {
    indicator_.set_checked(false);
    timer_.cancel();
  }
}

void FormSignal::on_event(os::Timer&, int) { on_timer(); }

bool FormSignal::on_command(const std::u16string& command) {
  return apply_or_cancel(
      *this, command,
      [&] {
        const FileEntry entry = file_list().get_current_entry();
        return entry.kind != FileEntry::FILE || settings().set_attention(entry.name);
      },
      [&] { show_stored(); });
}
