#include "settings_app/options/FormSkin.h"

#include <cstddef>

#include "base/FileSystem.h"
#include "base/LanguageChoice.h"
#include "base/Path.h"
#include "model/AppModel.h"
#include "settings_app/options/ApplyOrCancel.h"
#include "skin/FormImpl.h"
#include "skin/Picture.h"
#include "skin/Properties.h"
#include "skin/SkinFile.h"
#include "skin/menu/MenuManager.h"

using skinner::Mode;

namespace {

Settings& settings() { return AppModel::get_instance()->get_settings(); }

class PathCollector final : public os::FindFilesListener {
 public:
  bool on_file(const std::u16string& path) override {
    paths.push_back(path);
    return true;
  }
  std::vector<std::u16string> paths;
};

std::vector<std::u16string> find_all(std::u16string_view folder, std::u16string_view mask) {
  PathCollector collector;
  os::find_files(collector, folder, mask, u"*", true);
  return std::move(collector.paths);
}

// The last path equal to the current one, else the first; -1 for an empty list.
int chosen_index(const std::vector<std::u16string>& paths, std::u16string_view current) {
  if (paths.empty()) return -1;
  int chosen = 0;
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (os::path_equal(paths[i], current)) chosen = static_cast<int>(i);
  return chosen;
}

bool valid_index(const skinner::ControlComboText& combo, const std::vector<std::u16string>& paths) {
  const int index = combo.current_index();
  return index >= 0 && index < static_cast<int>(paths.size());
}

}  // namespace

FormSkin::FormSkin(skinner::Form* owner, skinner::Properties& properties)
    : Form(owner, properties, u"FormSkin"),
      menu_(*this, u"menu", Mode::named),
      skin_(*this, u"cmbSkin", Mode::named),
      language_(*this, u"cmbLanguage", Mode::named),
      preview_(*this, u"frmPreview", Mode::named),
      apply_item_(*this, u"mitApply", u"Done", 1, skinner::kBindingOk),
      cancel_item_(*this, u"mitCancel", u"Cancel", 2, skinner::kBindingMenu) {
  fill_skins();
  fill_languages();
  // The controls came after the form placed itself; their needs count now.
  place_window();
}

FormSkin::~FormSkin() = default;

void FormSkin::fill_skins() {
  const liba::Point screen = skinner::FormImpl::get_screen_size();
  for (const std::u16string& path : find_all(kSkinsFolder, u"*.skin")) {
    if (!skinner::check_skin_file(path, kClockSkinKind, screen)) continue;
    skin_paths_.push_back(path);
    skin_names_.push_back(os::path_base_name(path));
  }
  skin_.set_texts(skin_names_);
  show_stored_skin();
}

void FormSkin::show_stored_skin() {
  // The choice raises the item activation that shows its preview.
  skin_.on_current_changed(chosen_index(skin_paths_, settings().get_skin()));
  skin_.update_text();
}

void FormSkin::fill_languages() {
  for (const std::u16string& path : find_all(kLanguagesFolder, u"*.lng")) {
    // Chosen, any other file would only show the bare keys.
    if (!os::is_language_file(path)) continue;
    language_paths_.push_back(path);
    language_names_.push_back(os::path_base_name(path));
  }
  language_.set_texts(language_names_);
  show_stored_language();
}

void FormSkin::show_stored_language() {
  language_.on_current_changed(chosen_index(language_paths_, settings().get_language()));
  language_.update_text();
}

void FormSkin::show_preview() {
  if (!valid_index(skin_, skin_paths_)) return;
  const std::u16string& skin = skin_paths_[static_cast<std::size_t>(skin_.current_index())];
  // A missing picture gives an empty one, which clears the old preview.
  preview_.set_picture(
      skinner::Picture::from_file(os::path_directory(skin) + u"preview.bmp", skinner::kMiddleStretch, 1));
}

bool FormSkin::on_item_activated(skinner::Control* sender) {
  if (sender != &skin_) return Form::on_item_activated(sender);
  show_preview();
  return true;
}

bool FormSkin::on_click_broadcast(skinner::Control* sender, const liba::Point&) {
  if (sender == nullptr || sender->id() != u"btnOk") return false;
  close();
  return true;
}

bool FormSkin::apply() {
  if (valid_index(skin_, skin_paths_) &&
      !settings().set_skin(skin_paths_[static_cast<std::size_t>(skin_.current_index())]))
    return false;
  if (valid_index(language_, language_paths_)) {
    const std::u16string previous = settings().get_language();
    const std::u16string chosen = language_paths_[static_cast<std::size_t>(language_.current_index())];
    // A language that was not saved is not the one the programs use.
    if (!settings().set_language(chosen)) return false;
    // Reloading redraws every live form; the same file again need not, however its path is
    // spelt (the stored default and the listed file differ in their separators).
    if (!os::path_equal(chosen, previous)) properties().load_language(chosen);
  }
  return true;
}

bool FormSkin::on_command(const std::u16string& command) {
  return apply_or_cancel(
      *this, command, [&] { return apply(); },
      [&] {
        show_stored_skin();
        show_stored_language();
      });
}
