// The property holder: the loaded skin store and the current language table, and the typed
// readers every form and control reads its look and layout through. A property is named by
// the form, the record and the key: with a form name the record is that control of the
// chosen form variant, with an empty form name it is the kind of that name. A missing
// record ends the program through the store's reports; a missing key gives the caller's
// default. Points, scaled integers and picture geometry are multiplied by the skin scale;
// defaults never are, since callers give them in screen units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/Point.h"
#include "base/StringTranslator.h"
#include "skin/Cursor.h"
#include "skin/Font.h"
#include "skin/Picture.h"
#include "skin/PropertiesImpl.h"
#include "skin/core/SkinReaders.h"

namespace skinner {

class Properties final : public SkinReaders {
 public:
  // An empty store (no skin, scale 1) and an empty language table.
  Properties();
  // The language table goes first, then the store.
  ~Properties();
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  PropertiesImpl& store() { return *store_; }
  const PropertiesImpl& store() const { return *store_; }
  const liba::StringTranslator& language() const { return *language_; }

  std::int32_t get_scaled_integer(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                                  std::int32_t default_value);
  // The stored name, untranslated; the default when it names no cursor.
  Cursor get_cursor(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                    const Cursor& default_value);
  // A copy of the picture-table entry with the stored geometry (scaled) and middle mode.
  Picture get_picture(std::u16string_view form, std::u16string_view name, std::u16string_view key,
                      const Picture& default_value);
  Font get_font(std::u16string_view form, std::u16string_view name, std::u16string_view key, const Font& default_value);
  // The same, on a record found once for a run of reads (SkinReaders::find_record).
  std::int32_t get_scaled_integer(RecordRef record, std::u16string_view key, std::int32_t default_value);
  Cursor get_cursor(RecordRef record, std::u16string_view key, const Cursor& default_value);
  Picture get_picture(RecordRef record, std::u16string_view key, const Picture& default_value);
  Font get_font(RecordRef record, std::u16string_view key, const Font& default_value);

  // The chosen variant's own picture ("Background"); its integers ("StartPosition") and
  // points ("Position", "Size", "SizeNoButtons") come through the shared readers.
  Picture get_form_picture(std::u16string_view form, std::u16string_view key, const Picture& default_value);

  std::u16string translate(std::u16string_view key, std::u16string_view default_text) const;
  std::u16string translate_key(std::u16string_view key) const;
  // Installs the language of the file and reloads every live form of this holder; false,
  // with the current language kept and no form reloaded, when the file cannot be read.
  bool load_language(std::u16string_view path);
  // Resets the store's counters and reloads, in list order, every live form of this holder.
  void notify_language_changed();

 private:
  SkinStore& reader_store() override { return *store_; }
  const liba::StringTranslator& reader_language() const override { return *language_; }
  Picture picture_of(const PictureNode& node, const Picture& default_value) const;

  std::unique_ptr<PropertiesImpl> store_;
  std::unique_ptr<liba::StringTranslator> language_;

  friend void load_skin(Properties& holder, std::u16string_view skin_path, std::u16string_view language_path,
                        const liba::Point& full_screen_size, const liba::Point& work_area_size);
};

// The program's holder, made once at start-up before any form exists.
std::unique_ptr<Properties> create_skin_engine();
// Replaces the language table (whether or not its file could be read), then the store, and
// sends the language-change notice, so that every live form rereads the new skin.
void load_skin(Properties& holder, std::u16string_view skin_path, std::u16string_view language_path,
               const liba::Point& full_screen_size, const liba::Point& work_area_size);
// Deletes the language table, then the store; after the last form is gone.
void destroy_skin_engine(std::unique_ptr<Properties> holder);

}  // namespace skinner
