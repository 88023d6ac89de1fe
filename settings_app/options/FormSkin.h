// Chooses the clock program's skin among the skin files that fit this screen, and the
// language of every program. A new language is taken by the settings program at once.
#pragma once

#include <string>
#include <vector>

#include "skin/Form.h"
#include "skin/controls/ControlDropdown.h"
#include "skin/controls/ControlFrame.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

// The skin kind of the clock program's skins.
inline constexpr std::u16string_view kClockSkinKind = u"Bellwick_2";
inline constexpr std::u16string_view kSkinsFolder = u"%app_path%/skins/";

class FormSkin final : public skinner::Form {
 public:
  FormSkin(skinner::Form* owner, skinner::Properties& properties);
  ~FormSkin() override;

  // A new skin choice shows its preview.
  bool on_item_activated(skinner::Control* sender) override;
  // "btnOk" closes.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  bool on_command(const std::u16string& command) override;

  skinner::ControlComboText& skin_combo() { return skin_; }
  skinner::ControlComboText& language_combo() { return language_; }
  skinner::ControlFrame& preview_frame() { return preview_; }
  const std::vector<std::u16string>& skin_paths() const { return skin_paths_; }
  const std::vector<std::u16string>& skin_names() const { return skin_names_; }
  const std::vector<std::u16string>& language_paths() const { return language_paths_; }
  const std::vector<std::u16string>& language_names() const { return language_names_; }

 private:
  void fill_skins();
  void fill_languages();
  // Choose the stored skin and language in their lists.
  void show_stored_skin();
  void show_stored_language();
  void show_preview();
  // False when a choice could not be saved; the choices after it are then not stored.
  bool apply();

  skinner::ControlMenuMain menu_;
  skinner::ControlComboText skin_;
  skinner::ControlComboText language_;
  skinner::ControlFrame preview_;
  skinner::ControlMenuItem apply_item_;
  skinner::ControlMenuItem cancel_item_;
  std::vector<std::u16string> skin_paths_;
  std::vector<std::u16string> skin_names_;
  std::vector<std::u16string> language_paths_;
  std::vector<std::u16string> language_names_;
};
