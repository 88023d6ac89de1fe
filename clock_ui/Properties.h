// The clock program's property holder: its skin store and language table, and the typed
// readers its controls and forms read their look and layout through (the shared ones, and
// those of its 565 pictures and its fonts). Picture geometry is multiplied by the skin
// scale, as points are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Point.h"
#include "base/StringTranslator.h"
#include "clock_ui/FontRep.h"
#include "clock_ui/Picture565.h"
#include "clock_ui/PropertiesImpl.h"
#include "clock_ui/ScreenMetrics.h"
#include "skin/core/SkinReaders.h"

namespace skinner {

class Properties final : public SkinReaders {
 public:
  // Called after every load, so that what was read from the old skin is read again.
  using ReloadHook = std::function<void()>;
  using HookId = std::uint64_t;

  // An empty store (no skin, scale 1) and an empty language table.
  Properties();
  // The language table goes first, then the store.
  ~Properties();
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  // Where a skin the program cannot use sends it: its default skin, and what the program
  // needs of any skin.
  struct Fallback {
    std::u16string default_skin_path;
    SkinRequirements requirements;
  };
  // Which skin a load left in use.
  enum class Outcome { asked, default_skin, previous, none };

  // The language of the file replaces the table (an unreadable file leaves it empty). Then
  // the asked skin, or when it cannot be loaded or lacks what the fallback requires, the
  // default skin, replaces the store; when neither serves, the store in use stays if it
  // is usable, else the program has no skin. Each refusal is logged. Every reload hook then
  // runs, in the order they were added, unless there is no usable skin: a broken skin must
  // never end the program.
  Outcome load(std::u16string_view language_path, std::u16string_view skin_path, const ScreenMetrics& metrics,
               const Fallback& fallback = {});
  // A skin serves: it is usable and the last load did not refuse it.
  bool has_skin() const { return serving_ && store_->usable(); }

  // A hook may add or remove hooks while it runs; a hook removed meanwhile is not called.
  HookId add_reload_hook(ReloadHook hook);
  void remove_reload_hook(HookId id);

  PropertiesImpl& store() { return *store_; }
  const PropertiesImpl& store() const { return *store_; }
  const liba::StringTranslator& language() const { return *language_; }

  // The picture-table entry's picture with the stored geometry (scaled) and flag.
  Picture565Handle get_picture(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                               const Picture565Handle& default_value);
  std::shared_ptr<FontRep> get_font(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                    const std::shared_ptr<FontRep>& default_value);

  // The chosen variant's own record.
  Picture565Handle get_form_picture(std::u16string_view form, std::u16string_view key,
                                    const Picture565Handle& default_value);

 private:
  SkinStore& reader_store() override { return *store_; }
  const liba::StringTranslator& reader_language() const override { return *language_; }
  Picture565Handle picture_of(const std::optional<PictureNode>& node, const Picture565Handle& default_value) const;

  std::unique_ptr<PropertiesImpl> store_;
  std::unique_ptr<liba::StringTranslator> language_;
  std::vector<std::pair<HookId, ReloadHook>> hooks_;
  HookId next_hook_ = 1;
  bool serving_ = true;
};

}  // namespace skinner
