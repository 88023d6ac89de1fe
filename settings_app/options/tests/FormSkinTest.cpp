/*
 * Tests for FormSkin, which lists the clock skins that fit the device preset and the language
 * files, each in a combo. A preview frame shows the chosen skin's picture before anything is
 * stored. The fixture compiles four skin files with skin_compiler, patches the kind text in the
 * compiled block, and writes one language file in a subfolder plus a file that is not a language.
 * Apply stores the skin and language; a new language also goes to the registry and retranslates
 * every open form. Tests choose entries through on_current_changed, or through real pen and key
 * input inside the combo's own loop.
 */
#include <gtest/gtest.h>

#include "base/Path.h"
#include "settings_app/options/FormPreference.h"
#include "settings_app/options/FormSkin.h"
#include "settings_app/options/tests/OptionsTestSupport.h"
#include "skin/FormCombo.h"
#include "skin/core/tests/SkinDeviceSupport.h"

namespace {

using options_test::narrow;
using options_test::press;

// One language file: each line holds an id and its translation, ended by CRLF; the later checks
// expect these German texts.
constexpr char kGerman[] = "mitApply Fertig\r\nmitCancel Abbrechen\r\nlblSkin Haut\r\nbtnShow Zeigen\r\n";

// The registry value the home-screen item reads.
std::u16string registry_language() {
  // Returns an empty string when the key cannot be opened or the value cannot be read; the size
  // passed in is the buffer length in bytes.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Marn\\Bellwick", 0, KEY_READ, &key) != ERROR_SUCCESS) return u"";
  char16_t text[300] = {};
  DWORD size = sizeof(text);
  DWORD type = 0;
  const LONG result = RegQueryValueExW(key, u"Language", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? std::u16string(text) : u"";
}

class FormSkinTest : public options_test::OptionsFixture {
 protected:
  // summer and plain fit both presets, night fits only the Smartphone preset, and other has
  // another kind, so neither preset lists it.
  explicit FormSkinTest(const char* preset) : OptionsFixture(preset) {
    clock_skin("summer", "Bellwick_2", "SP", true);
    clock_skin("plain", "Bellwick_2", "SP", false);
    clock_skin("night", "Bellwick_2", "S", true);
    clock_skin("other", "Bellwick_9", "SP", true);
    write("languages/more/German.lng", kGerman);
    // German.lng sits in a subfolder yet is still listed, while readme.txt lacks the language
    // extension and is not offered.
    write("languages/readme.txt", "not a language");
  }

  // A clock skin "skins/NAME/NAME.skin" of the kind for the devices, with or without a
  // preview picture beside it. The compiler writes clock skins of our kind only; another kind
  // is written over it.
  void clock_skin(const std::string& name, const std::string& kind, const std::string& devices, bool preview) {
    // Every skin gets the same 8×6 solid picture in the host "art" folder; only skins whose XML
    // names it get a preview file.
    const options_test::fs::path art = host("art");
    options_test::fs::create_directories(art);
    skin_device_test::write_png(art / "preview.png", 8, 6, [](int, int) {
      return skin_device_test::Rgba{200, 0, 0, 255};
    });
    // The XML always declares kind Bellwick_2, since the compiler accepts only that kind; any
    // other kind is patched into the compiled bytes below.
    const std::string xml = "<skin engine=\"clock\" kind=\"Bellwick_2\" devices=\"" + devices +
                            "\"><sizes><size width=\"176\" height=\"220\"/><size width=\"240\" height=\"320\"/>"
                            "</sizes>" +
                            (preview ? "<preview file=\"preview.png\"/>" : "") + "<form name=\"FormMain\"/></skin>";
    // A failed assertion returns from clock_skin only, so the constructor still writes the other
    // skins.
    skin_compiler::CompileResult compiled = skin_compiler::compile_skin_text(xml, name + ".xml", art, {});
    ASSERT_TRUE(compiled.skin) << compiled.refusal.message();
    std::vector<std::uint8_t>& block = compiled.skin->block;
    // The kind must be exactly ten characters, as "Bellwick_2" is; each character overwrites every
    // second byte starting at offset 8 of the block.
    ASSERT_EQ(kind.size(), 10u);
    for (std::size_t i = 0; i < kind.size(); ++i) block[8 + 2 * i] = static_cast<std::uint8_t>(kind[i]);
    write("skins/" + name + "/" + name + ".skin",
          std::string(compiled.skin->block.begin(), compiled.skin->block.end()));
    // Files the compiler produced beside the block, such as the preview picture, are written next
    // to the .skin file.
    for (const auto& file : compiled.skin->files)
      write("skins/" + name + "/" + file.name, std::string(file.bytes.begin(), file.bytes.end()));
  }

  static std::vector<std::string> names(const std::vector<std::u16string>& list) {
    std::vector<std::string> result;
    for (const std::u16string& item : list) result.push_back(narrow(item));
    return result;
  }
  // Gives the path at the combo's current index, or an empty string when nothing is selected
  // (index -1); the paths must be in the combo's order.
  static std::u16string chosen(const std::vector<std::u16string>& paths, const skinner::ControlComboText& combo) {
    return combo.current_index() < 0 ? u"" : paths[static_cast<std::size_t>(combo.current_index())];
  }
  // The label whose text shows which translation the form currently has.
  skinner::ControlFrame& label(FormSkin& form) {
    return dynamic_cast<skinner::ControlFrame&>(*form.find_control(u"lblSkin"));
  }
};

class FormSkinOnPocket : public FormSkinTest {
 protected:
  FormSkinOnPocket() : FormSkinTest(options_test::kPocket) {}
};

class FormSkinOnSmartphone : public FormSkinTest {
 protected:
  FormSkinOnSmartphone() : FormSkinTest(options_test::kSmartphone) {}
};

// On the Pocket preset only plain and summer fit; the stored plain skin is selected and, having no
// picture, shows no preview; English is listed alongside the German file found in a subfolder.
TEST_F(FormSkinOnPocket, lists_the_clock_skins_that_fit_the_screen_and_every_language_and_selects_the_current_ones) {
  settings().set_skin(u"%app_path%/skins/plain/plain.skin");
  FormSkin& form = open<FormSkin>();
  EXPECT_EQ(names(form.skin_names()), (std::vector<std::string>{"plain", "summer"}));
  EXPECT_EQ(names(form.skin_combo().texts()), (std::vector<std::string>{"plain", "summer"}));
  // Paths are compared with path_equal, and the stored path keeps the %app_path% prefix.
  EXPECT_TRUE(os::path_equal(chosen(form.skin_paths(), form.skin_combo()), u"%app_path%/skins/plain/plain.skin"));
  EXPECT_EQ(narrow(form.skin_combo().frame().text()), "plain");
  EXPECT_FALSE(form.preview_frame().picture().loaded()) << "plain has no preview";
  EXPECT_EQ(names(form.language_names()), (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(narrow(form.language_combo().frame().text()), "English");
}

// Files with the language extension are still left out when empty, when plain prose or when
// binary; only English and German remain.
TEST_F(FormSkinOnPocket, offers_only_the_files_that_are_languages) {
  write("languages/Empty.lng", "");
  write("languages/Notes.lng", "Buy milk on the way home.\r\nCall Anna about Sunday.\r\n");
  write("languages/Picture.lng", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xF3\x07", 18));
  FormSkin& form = open<FormSkin>();
  EXPECT_EQ(names(form.language_names()), (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(narrow(form.language_combo().frame().text()), "English");
}

// night is declared for the Smartphone preset only, so it is listed here but not on Pocket.
TEST_F(FormSkinOnSmartphone, a_skin_made_for_smartphones_only_is_listed_on_a_smartphone) {
  FormSkin& form = open<FormSkin>();
  EXPECT_EQ(names(form.skin_names()), (std::vector<std::string>{"night", "plain", "summer"}));
}

// Switching the combo loads and drops the preview at once while storing nothing; Done then stores
// only the last choice.
TEST_F(FormSkinOnPocket, choosing_a_skin_shows_its_preview_before_apply_and_apply_stores_it) {
  settings().set_skin(u"%app_path%/skins/plain/plain.skin");
  // Taken before opening, so the count covers both stores made by Done.
  const std::size_t told = clock_words().size();
  FormSkin& form = open<FormSkin>();
  options_test::run_modal(form, [&] {
    form.skin_combo().on_current_changed(1);
    EXPECT_TRUE(form.preview_frame().picture().loaded());
    EXPECT_EQ(narrow(settings().get_skin()), "%app_path%/skins/plain/plain.skin") << "nothing stored yet";
    form.skin_combo().on_current_changed(0);
    EXPECT_FALSE(form.preview_frame().picture().loaded());
    form.skin_combo().on_current_changed(1);
    // The hand-set text survives only if Done does not retranslate the form when the language is
    // unchanged.
    label(form).set_text(u"as shown");
    press(VK_F1);
  });
  EXPECT_TRUE(os::path_equal(settings().get_skin(), u"%app_path%/skins/summer/summer.skin"));
  EXPECT_TRUE(os::path_equal(options_test::widen(stored("skin")), u"%app_path%/skins/summer/summer.skin"));
  // The language was stored again, but the same language loads nothing again.
  EXPECT_EQ(clock_words().size() - told, 2u);
  EXPECT_EQ(narrow(label(form).text()), "as shown");
}

// On Smartphone index 2 is summer and index 1 is German; a full device must undo both choices,
// keep the program's language and leave the ini file and the clock untouched.
TEST_F(FormSkinOnSmartphone, a_skin_and_language_the_full_device_cannot_save_are_reported_and_nothing_changes) {
  settings().set_skin(u"%app_path%/skins/plain/plain.skin");
  const std::u16string english = settings().get_language();
  const std::string before = read("settings.ini");
  const std::size_t told = clock_words().size();
  FormSkin& form = open<FormSkin>();
  options_test::run_modal(form, [&] {
    form.skin_combo().on_current_changed(2);
    form.language_combo().on_current_changed(1);
    options_test::press_done_on_a_full_device();
    EXPECT_TRUE(options_test::said_not_saved_and_stayed(form));
    EXPECT_EQ(narrow(form.skin_combo().frame().text()), "plain") << "the skin as stored";
    EXPECT_EQ(narrow(form.language_combo().frame().text()), "English") << "the language as stored";
    // "Skin" is the English text; a loaded German file would have made it "Haut".
    EXPECT_EQ(narrow(label(form).text()), "Skin") << "the program keeps its language";
    EXPECT_EQ(settings().get_language(), english);
    EXPECT_EQ(read("settings.ini"), before);
    EXPECT_EQ(clock_words().size(), told);
    press(VK_F2);
  });
}

// A language stored by Done also goes into the registry, and every open form is retranslated at
// once, including the one opened first.
TEST_F(FormSkinOnSmartphone, a_new_language_is_stored_in_the_registry_too_and_translates_the_open_forms_at_once) {
  // Another form that is open meanwhile, as the main menu is.
  FormPreference& other = open<FormPreference>();
  EXPECT_EQ(narrow(other.show_box().text()), "Show pop-up");
  FormSkin& form = open<FormSkin>();
  EXPECT_EQ(narrow(label(form).text()), "Skin");
  options_test::run_modal(form, [&] {
    form.language_combo().on_current_changed(1);
    press(VK_F1);
  });
  EXPECT_TRUE(os::path_equal(settings().get_language(), u"%app_path%/languages/more/German.lng"));
  EXPECT_TRUE(os::path_equal(registry_language(), u"%app_path%/languages/more/German.lng"));
  EXPECT_EQ(narrow(label(form).text()), "Haut");
  EXPECT_EQ(narrow(other.show_box().text()), "Zeigen");
  // Soft-key captions are read again when the menu is next built.
  skinner::ControlMenuItem* apply = nullptr;
  for (skinner::MenuManager::Item* item : other.menu_items())
    if (auto* entry = dynamic_cast<skinner::ControlMenuItem*>(item); entry && entry->id() == u"mitApply") apply = entry;
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(narrow(apply->get_caption()), "Fertig");
}

// The hook is set up before the tap and runs inside the next loop on WM_LBUTTONUP, while the
// combo's list is open, to tap its second entry.
TEST_F(FormSkinOnPocket, a_language_is_chosen_by_tapping_the_combo_and_then_its_entry) {
  FormSkin& form = open<FormSkin>();
  skinner::ControlComboText& combo = form.language_combo();
  options_test::run_modal(form, [&] {
    options_test::InsideNextLoop inside(form, WM_LBUTTONUP, [&] {
      ASSERT_TRUE(combo.is_open());
      skinner::ControlList& list = *combo.list();
      const liba::Point cell = list.cell_position(0, 1);
      const liba::Point size = list.cell_size(0, 1);
      // The centre of entry 1, German, because English is entry 0; it is converted to screen
      // coordinates for the pen input.
      POINT point{cell.x + size.x / 2, cell.y + size.y / 2};
      ClientToScreen(combo.dropdown()->hwnd(), &point);
      options_test::input::pen(options_test::input::Pen::down, point);
      options_test::input::pen(options_test::input::Pen::up, point);
    });
    options_test::tap(form, combo.button());
    EXPECT_TRUE(inside.done());
    EXPECT_FALSE(combo.is_open());
    EXPECT_EQ(narrow(combo.frame().text()), "German");
    press(VK_F1);
  });
  EXPECT_TRUE(os::path_equal(settings().get_language(), u"%app_path%/languages/more/German.lng"));
}

// From night, one Down inside the open combo moves to plain and Return closes the combo; the
// preview follows the new entry.
TEST_F(FormSkinOnSmartphone, a_skin_is_chosen_by_keys_in_the_combo_and_its_preview_follows) {
  settings().set_skin(u"%app_path%/skins/night/night.skin");
  FormSkin& form = open<FormSkin>();
  skinner::ControlComboText& combo = form.skin_combo();
  options_test::run_modal(form, [&] {
    combo.set_focus();
    options_test::InsideNextLoop inside(form, WM_KEYDOWN, [&] {
      ASSERT_TRUE(combo.is_open());
      options_test::input::key(VK_DOWN, true);
      options_test::input::key(VK_DOWN, false);
      options_test::input::key(VK_RETURN, true);
      options_test::input::key(VK_RETURN, false);
    });
    // This Return opens the focused combo, and the hook runs inside its loop.
    press(VK_RETURN);
    EXPECT_TRUE(inside.done());
    EXPECT_FALSE(combo.is_open());
    EXPECT_EQ(narrow(combo.frame().text()), "plain");
    EXPECT_FALSE(form.preview_frame().picture().loaded()) << "plain has no preview";
    press(VK_F1);
  });
  EXPECT_TRUE(os::path_equal(settings().get_skin(), u"%app_path%/skins/plain/plain.skin"));
}

// Removing three skins leaves only other, which does not fit, so the list is empty with index -1,
// and Done must keep the stored skin.
TEST_F(FormSkinOnPocket, without_a_usable_skin_the_list_is_empty_and_apply_keeps_the_stored_skin) {
  settings().set_skin(u"%app_path%/skins/summer/summer.skin");
  for (const char* name : {"summer", "plain", "night"})
    options_test::fs::remove_all(host("skins/" + std::string(name)));
  FormSkin& form = open<FormSkin>();
  EXPECT_TRUE(form.skin_names().empty());
  EXPECT_EQ(form.skin_combo().current_index(), -1);
  options_test::run_modal(form, [&] { press(VK_F1); });
  EXPECT_EQ(narrow(settings().get_skin()), "%app_path%/skins/summer/summer.skin");
  EXPECT_EQ(stored("skin"), "%app_path%/skins/summer/summer.skin");
}

// Cancel must leave the ini file unchanged and must not load the chosen language, so mitApply
// still translates to "Done".
TEST_F(FormSkinOnPocket, cancel_stores_nothing) {
  const std::string before = read("settings.ini");
  FormSkin& form = open<FormSkin>();
  options_test::run_modal(form, [&] {
    form.skin_combo().on_current_changed(1);
    form.language_combo().on_current_changed(1);
    press(VK_F2);
  });
  EXPECT_EQ(read("settings.ini"), before);
  // The fixture's language holder shows whether the German file was loaded.
  EXPECT_EQ(narrow(holder_->translate(u"mitApply", u"")), "Done");
}

}  // namespace
