/*
 * Runs the checks that need the whole parsed skin. Each pass walks the pictures, fonts, forms,
 * controls, kinds or language files and throws RefusalError at the first fault it meets, naming
 * the skin file, the offending line and usually the line of the first conflicting declaration.
 * check() fixes the order of the passes, so a skin with several faults reports the one from the
 * earliest pass. Most passes keep a map from name to first line: map::emplace leaves an existing
 * key alone, so a failed insert both detects the repeat and yields the first occurrence. Only
 * check_languages reads files, through read_language_file with the code page given at
 * construction.
 */
#include "tools/skin-compiler/SkinChecker.h"

#include <algorithm>
#include <map>
#include <set>

#include "tools/skin-compiler/Refusal.h"
#include "tools/skin-compiler/Utf16.h"

namespace skin_compiler {
namespace {

// Names a property type in messages; the trailing empty return is reached only for a value outside
// the six enumerators.
const char* type_name(PropertyType type) {
  switch (type) {
    case PropertyType::integer:
      return "integer";
    case PropertyType::point:
      return "point";
    case PropertyType::string:
      return "string";
    case PropertyType::picture:
      return "picture";
    case PropertyType::colour:
      return "colour";
    case PropertyType::font:
      return "font";
  }
  return "";
}

// Lower-cases ASCII letters only. Bytes of UTF-8 multi-byte sequences are 0x80 or above and pass
// unchanged, so "Icon" and "ICON" both fold to "icon", but non-ASCII letters differing in case
// stay apart.
std::string folded(std::string_view ascii) {
  std::string result(ascii);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// The files the settings engine looks for beside a picture's own, and what it takes them for.
struct Companion {
  std::string_view suffix;
  std::string_view role;
};
// One name can end with several suffixes: "icon_x2_1" ends with "_1" and with "_x2_1", so
// check_pictures tests it against both "icon_x2" and "icon". Every entry is tried until one finds
// an owner.
constexpr Companion kCompanions[] = {{"_1", "mask"},
                                     {"_8", "alpha picture"},
                                     {"_x2", "double-size picture"},
                                     {"_x2_1", "double-size mask"},
                                     {"_x2_8", "double-size alpha picture"}};

// Properties the engine looks up only to report them as "Unsupported".
constexpr std::string_view kUnsupportedOnControls[] = {"Visible", "Enabled", "Gestures", "WantFocus"};
// Consulted only for records taken as scroll bars; kUnsupportedOnEdits only for records taken as
// edits.
constexpr std::string_view kUnsupportedOnScrollBars[] = {"Min", "Max", "Page"};
constexpr std::string_view kUnsupportedOnEdits[] = {"InputMode", "Readonly", "PasswordChar"};
// The value the edit control itself uses as "no password character".
constexpr char16_t kPasswordCharSentinel[] = u"Azho";

// String properties whose values the engine matches against its own words (anchors,
// alignments, actions, kinds, form templates...) after translating them; "Kind..." covers
// KindGrid, KindMin, KindMax, KindScroll, KindHScroll, KindSpace and KindTrack.
constexpr std::string_view kKeywordProperties[] = {"AnchorX",
                                                   "AnchorY",
                                                   "HAlignment",
                                                   "VAlignment",
                                                   "PictureHAlignment",
                                                   "PictureVAlignment",
                                                   "Action",
                                                   "Appearance",
                                                   "Orientation",
                                                   "FormTemplate",
                                                   "DropdownForm",
                                                   "ButtonKind",
                                                   "EditKind",
                                                   "ListKind",
                                                   "AnimationKind",
                                                   "Bind",
                                                   "type"};

// starts_with accepts every name with the "Kind" prefix, not only the seven that the comment above
// lists.
bool is_keyword_property(const std::string& name) {
  return name.starts_with("Kind") ||
         std::find(std::begin(kKeywordProperties), std::end(kKeywordProperties), name) != std::end(kKeywordProperties);
}

// Generic over the item type: name_of yields the UTF-16 name and `line` points at the member
// holding the line, so one routine serves both Record and AutoControl. Names compare as exact
// UTF-16 units, so names differing only in case are distinct. `where` follows "a second one of
// this name", e.g. " in form \"FormMain\"".
template <typename Item, typename NameOf>
void refuse_duplicates(const SkinSource& skin, const std::vector<Item>& items, NameOf name_of, int Item::*line,
                       const std::string& what, const std::string& where) {
  std::map<std::u16string, int> first_lines;
  for (const Item& item : items) {
    // emplace keeps the first line for a repeated name; `found` then points at it for the message.
    auto [found, inserted] = first_lines.emplace(name_of(item), item.*line);
    if (!inserted)
      throw RefusalError({skin.file, item.*line,
                          what + " " + in_quotes(utf16_to_utf8(name_of(item))) + ": a second one of this name" + where +
                              " (first on line " + std::to_string(found->second) + ")"});
  }
}

}  // namespace

// Keeps references, so the skin and the path vector must outlive the checker; compile builds it as
// a temporary and calls check() at once.
SkinChecker::SkinChecker(const SkinSource& skin, const std::vector<std::filesystem::path>& language_files,
                         CodePage code_page)
    : skin_(skin), language_files_(language_files), code_page_(code_page) {}

// The picture, font and name checks run before the prefix and unsupported checks, and the
// file-reading language check runs last.
void SkinChecker::check() const {
  check_pictures();
  check_fonts();
  check_names();
  check_form_prefixes();
  check_unsupported();
  check_languages();
}

// Picture names must be unique regardless of case for both engines. Only settings skins also get
// the companion test, because the clock engine receives a single "bin/N.bmp" per picture.
void SkinChecker::check_pictures() const {
  // The device's file layer and the archive reader match names without regard to case.
  std::map<std::string, const PictureDeclaration*> by_folded_name;
  for (const PictureDeclaration& picture : skin_.pictures) {
    auto [found, inserted] = by_folded_name.emplace(folded(picture.name), &picture);
    if (!inserted)
      throw RefusalError({skin_.file, picture.line,
                          "picture " + in_quotes(picture.name) + ": a second one of this name, apart from letter case" +
                              " (first on line " + std::to_string(found->second->line) + ")"});
  }
  if (skin_.engine != Engine::settings) return;
  for (const PictureDeclaration& picture : skin_.pictures) {
    std::string name = folded(picture.name);
    for (const Companion& companion : kCompanions) {
      if (!name.ends_with(companion.suffix)) continue;
      // Strips the suffix and looks the rest up among the folded names. For example, "Icon_1"
      // folds to "icon_1"; removing "_1" leaves "icon", so if a picture "icon" exists, "Icon_1" is
      // refused as its mask.
      auto owner = by_folded_name.find(name.substr(0, name.size() - companion.suffix.size()));
      if (owner != by_folded_name.end())
        throw RefusalError({skin_.file, picture.line,
                            "picture " + in_quotes(picture.name) + ": the engine would load it as the " +
                                std::string(companion.role) + " of picture " + in_quotes(owner->second->name)});
    }
  }
}

// Fonts without an id are skipped, because the id is optional and such fonts are reached by table
// index. Ids compare exactly, case included.
void SkinChecker::check_fonts() const {
  std::map<std::string, int> first_lines;
  for (const FontDeclaration& font : skin_.fonts) {
    if (font.id.empty()) continue;
    auto [found, inserted] = first_lines.emplace(font.id, font.line);
    if (!inserted)
      throw RefusalError({skin_.file, font.line,
                          "font " + in_quotes(font.id) + ": a second one of this id (first on line " +
                              std::to_string(found->second) + ")"});
  }
}

void SkinChecker::check_names() const {
  // Reported on the skin element's own line, since there is no form line to point at.
  if (skin_.forms.empty()) throw RefusalError({skin_.file, skin_.line, "a skin needs at least one form"});
  // Forms are checked inline rather than through refuse_duplicates, because their name and line
  // sit inside `record` rather than on the Form itself.
  auto form_name = [](const Form& form) { return form.record.name16; };
  std::map<std::u16string, int> form_lines;
  for (const Form& form : skin_.forms) {
    auto [found, inserted] = form_lines.emplace(form_name(form), form.record.line);
    if (!inserted)
      throw RefusalError({skin_.file, form.record.line,
                          "form " + in_quotes(form.record.name) + ": a second one of this name (first on line " +
                              std::to_string(found->second) + ")"});
  }
  auto record_name = [](const Record& record) { return record.name16; };
  refuse_duplicates(skin_, skin_.kinds, record_name, &Record::line, "kind", "");
  for (const Form& form : skin_.forms) {
    std::string where = " in form " + in_quotes(form.record.name);
    refuse_duplicates(skin_, form.controls, record_name, &Record::line, "control", where);
    refuse_duplicates(
        skin_, form.auto_controls, [](const AutoControl& automatic) { return automatic.name16; }, &AutoControl::line,
        "automatic control", where);
    // The match is by exact UTF-16 name only; the control record's class is not compared with the
    // automatic control's class.
    for (const AutoControl& automatic : form.auto_controls) {
      bool has_record = std::any_of(form.controls.begin(), form.controls.end(),
                                    [&](const Record& control) { return control.name16 == automatic.name16; });
      if (!has_record)
        throw RefusalError({skin_.file, automatic.line,
                            "automatic control " + in_quotes(automatic.name) + " has no control record of that name" +
                                where + " (the engine loads it from one)"});
    }
    check_properties(form.record, "form " + in_quotes(form.record.name));
    for (const Record& control : form.controls) check_properties(control, "control " + in_quotes(control.name));
  }
  for (const Record& kind : skin_.kinds) check_properties(kind, "kind " + in_quotes(kind.name));
}

void SkinChecker::check_properties(const Record& record, const std::string& what) const {
  // The key pairs the type with the name, so an integer "Normal" and a picture "Normal" on one
  // record both pass; only a repeat within one of the six arrays is refused.
  std::map<std::pair<PropertyType, std::u16string>, int> first_lines;
  for (const Property& property : record.properties) {
    auto [found, inserted] = first_lines.emplace(std::pair{property.type, property.name16}, property.line);
    if (!inserted)
      throw RefusalError({skin_.file, property.line,
                          what + ": a second " + type_name(property.type) + " " + in_quotes(property.name) +
                              " (first on line " + std::to_string(found->second) + ")"});
  }
}

// A form whose name properly extends another form's name must list that shorter name in its
// variant-of chain. For example, "FormMainBig" with variant-of "FormMain" passes, while a
// "FormMainX" with no variant-of has an empty answer set and is refused.
void SkinChecker::check_form_prefixes() const {
  std::map<std::u16string, const Form*> by_name;
  for (const Form& form : skin_.forms) by_name.emplace(form.record.name16, &form);
  for (const Form& longer : skin_.forms) {
    // The requested names this form is declared to answer: its variant-of, that form's own
    // variant-of, and so on (each one shorter, so the chain ends).
    std::set<std::u16string> answers;
    // Follows variant_of through the forms by name. The loop stops at a form without variant_of,
    // or at a name no form declares, which is still added to the answers.
    for (const Form* form = &longer; form != nullptr && form->variant_of;) {
      std::u16string base = utf8_to_utf16(*form->variant_of);
      answers.insert(base);
      auto next = by_name.find(base);
      form = next != by_name.end() ? next->second : nullptr;
    }
    for (const Form& shorter : skin_.forms) {
      const std::u16string& name = shorter.record.name16;
      // Only proper prefixes count: equal-length names are skipped, since check_names, which runs
      // earlier, has already refused exact duplicates.
      if (name.size() >= longer.record.name16.size() || !longer.record.name16.starts_with(name)) continue;
      if (!answers.contains(name))
        throw RefusalError({skin_.file, longer.record.line,
                            "form " + in_quotes(longer.record.name) + " begins with the name of form " +
                                in_quotes(shorter.record.name) +
                                " but is not declared its variant (variant-of=" + in_quotes(shorter.record.name) +
                                "), so a request for " + in_quotes(shorter.record.name) + " could choose it"});
    }
  }
}

// Works in two passes. The first collects the kind names that string properties appoint as edits
// or scroll bars; the second walks the control records and kinds, refusing listed properties.
void SkinChecker::check_unsupported() const {
  // Kinds named as the edit or the scroll bars of another control are edits and scroll bars.
  std::set<std::u16string> edit_kinds;
  std::set<std::u16string> scroll_bar_kinds;
  // Only string properties count, and their UTF-16 value is taken as a kind name. Forms, controls
  // and kinds are all scanned, so any record can make a kind an edit or a scroll bar.
  auto collect = [&](const Record& record) {
    for (const Property& property : record.properties) {
      if (property.type != PropertyType::string) continue;
      if (property.name == "EditKind") edit_kinds.insert(property.text16);
      if (property.name == "KindScroll" || property.name == "KindHScroll") scroll_bar_kinds.insert(property.text16);
    }
  };
  for (const Form& form : skin_.forms) {
    collect(form.record);
    for (const Record& control : form.controls) collect(control);
  }
  for (const Record& kind : skin_.kinds) collect(kind);

  auto check_record = [&](const Record& record, const std::string& what, bool edit, bool scroll_bar) {
    for (const Property& property : record.properties) {
      auto listed = [&](const auto& names) {
        return std::find(std::begin(names), std::end(names), property.name) != std::end(names);
      };
      std::string place;
      // The else-if order lets the first matching list decide. A property on the control list is
      // refused whatever its type and whatever the record's class.
      if (listed(kUnsupportedOnControls)) {
        place = "";
      } else if (scroll_bar && listed(kUnsupportedOnScrollBars)) {
        place = " on scroll bars";
      } else if (edit && listed(kUnsupportedOnEdits)) {
        // Passes only when the value is a string equal to the sentinel; any other text or type for
        // PasswordChar on an edit is refused.
        if (property.name == "PasswordChar" && property.type == PropertyType::string &&
            property.text16 == kPasswordCharSentinel)
          continue;
        place = " on edits";
      } else {
        continue;
      }
      throw RefusalError({skin_.file, property.line,
                          what + ": property " + in_quotes(property.name) + " is not supported by the engine" + place});
    }
  };
  // A control counts as an edit or scroll bar by its class alone; a kind also counts when another
  // record names it through EditKind, KindScroll or KindHScroll.
  for (const Form& form : skin_.forms)
    for (const Record& control : form.controls)
      check_record(control, "control " + in_quotes(control.name), control.control_class == "Edit",
                   control.control_class == "ScrollBar");
  for (const Record& kind : skin_.kinds)
    check_record(kind, "kind " + in_quotes(kind.name), kind.control_class == "Edit" || edit_kinds.contains(kind.name16),
                 kind.control_class == "ScrollBar" || scroll_bar_kinds.contains(kind.name16));
}

// Without language files no key can clash, so the pass ends here.
void SkinChecker::check_languages() const {
  if (language_files_.empty()) return;
  // Every word the engine translates before matching, with where the skin uses it.
  std::map<std::u16string, std::string> keywords;
  auto add_strings = [&](const Record& record, const std::string& where) {
    for (const Property& property : record.properties)
      if (property.type == PropertyType::string && is_keyword_property(property.name))
        keywords.emplace(property.text16, "string " + in_quotes(property.name) + " of " + where);
  };
  for (const Form& form : skin_.forms) {
    std::string where = "form " + in_quotes(form.record.name);
    keywords.emplace(form.record.name16, "the name of " + where);
    if (form.variant_of) keywords.emplace(utf8_to_utf16(*form.variant_of), "the variant-of name of " + where);
    add_strings(form.record, where);
    for (const Record& control : form.controls)
      add_strings(control, "control " + in_quotes(control.name) + " in " + where);
  }
  for (const Record& kind : skin_.kinds) {
    keywords.emplace(kind.name16, "the name of kind " + in_quotes(kind.name));
    add_strings(kind, "kind " + in_quotes(kind.name));
  }
  // Empty names and values are dropped, so an empty language key is never reported as a clash.
  keywords.erase(u"");
  for (const std::filesystem::path& path : language_files_) {
    std::vector<LanguageEntry> entries;
    std::string error;
    if (!read_language_file(path, code_page_, entries, error)) throw RefusalError({path.string(), 0, error});
    for (const LanguageEntry& entry : entries) {
      // Keys are matched by exact UTF-16 units; a key differing from a keyword only in case
      // passes.
      auto found = keywords.find(entry.key);
      if (found != keywords.end())
        throw RefusalError({path.string(), entry.line,
                            "language key " + in_quotes(utf16_to_utf8(entry.key)) +
                                " equals a word the engine translates as a keyword (" + found->second + ")"});
    }
  }
}

}  // namespace skin_compiler
