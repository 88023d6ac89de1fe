// The clock's skin store and holder: the skin scale from the screen's density, the form
// variant chosen by size and density with its report, the typed readers on a fixture clock
// skin made by the skin compiler, and skins that cannot be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "clock_ui/Properties.h"
#include "clock_ui/PropertiesImpl.h"
#include "clock_ui/ScreenMetrics.h"
#include "clock_ui/tests/ClockSkinSupport.h"

namespace {

using clock_test::Device;
using clock_test::fs::path;
using skinner::Properties;
using skinner::PropertiesImpl;
using skinner::ScreenMetrics;

// The skin's path as the store and holder take it, in UTF-16.
constexpr char16_t kSkinPath[] = u"\\Skins\\clock\\clock.skin";
// The same path in narrow text, for looking up the host file through device_.host when writing or
// spoiling the skin.
constexpr char kSkinDevicePath[] = "\\Skins\\clock\\clock.skin";

// Wraps form sources in a clock skin element with no fonts or pictures, so a test can declare only
// the forms it needs.
std::string forms_skin(const std::string& forms) { return "<skin engine=\"clock\">" + forms + "</skin>"; }

// The fixture: two pictures (one with a transparent pixel), two fonts, a form with its
// own properties, a labelled control, an automatic button and a kind.
const std::string kFixtureSkin = R"(<skin engine="clock">
  <fonts>
    <font id="label" size="12" bold="1" face="Tahoma"/>
    <font id="small" size="9" italic="1" face="Tahoma"/>
  </fonts>
  <pictures>
    <picture name="face" file="face.png"/>
    <picture name="button" file="button.png"/>
  </pictures>
  <form name="FormMain">
    <point name="Size" x="240" y="320"/>
    <picture name="Background" ref="face"/>
    <string name="AnimationKind" value="slide"/>
    <integer name="StartPosition" value="2"/>
    <control name="lblTime">
      <point name="Position" x="10" y="20"/>
      <colour name="TextColor" value="#102030"/>
      <font name="Font" ref="label"/>
      <string name="Text" value="lblHello"/>
      <integer name="Offset" value="7"/>
      <picture name="Normal" ref="button" rect="1 1 4 4" insets="1 1 1 1" middle="stretch"/>
    </control>
    <control name="btnSnooze"/>
    <auto name="btnSnooze" class="Auto.Button"/>
  </form>
  <kind name="KindLabel">
    <font name="Font" ref="small"/>
    <integer name="Height" value="18"/>
  </kind>
</skin>)";

// Each test gets a fresh device whose profile carries "font = test", and host art that
// write_fixture and write_forms compile against.
class ClockSkinTest : public ::testing::Test {
 protected:
  ClockSkinTest() {
    // device_ is built before the constructor body runs, so its host folder is ready for the art.
    const path art = device_.host("\\art");
    // face: a transparent pixel at (0, 0), red beside it, the rest blue.
    clock_test::write_png(art / "face.png", 4, 3, [](int x, int y) -> clock_test::Rgba {
      // The fully transparent pixel, which the loaded surface is expected to hold as the colour
      // key.
      if (x == 0 && y == 0) return {0, 0, 0, 0};
      if (x == 1 && y == 0) return {255, 0, 0, 255};
      return {0, 0, 255, 255};
    });
    // The button art is a solid 6 by 6 green, so only its geometry matters to the picture handle
    // tests.
    clock_test::write_png(art / "button.png", 6, 6, [](int, int) -> clock_test::Rgba { return {0, 255, 0, 255}; });
    art_ = art;
  }

  // Compiles kFixtureSkin and overwrites the skin at kSkinDevicePath, so a later write replaces
  // whatever an earlier case left there.
  void write_fixture() const { clock_test::write_clock_skin(kFixtureSkin, art_, device_.host(kSkinDevicePath)); }
  // Compiles forms_skin(forms) to the same skin path; each call replaces the previous skin
  // entirely.
  void write_forms(const std::string& forms) const {
    clock_test::write_clock_skin(forms_skin(forms), art_, device_.host(kSkinDevicePath));
  }

  Device device_{"font = test"};
  path art_;
};

// The chosen variant's name, empty when none is chosen.
std::u16string chosen_form(PropertiesImpl& store, std::u16string_view request) {
  // find_form_record is asked only after select_form succeeds, so a failed choice yields an empty
  // name rather than a lookup on nothing.
  if (!store.select_form(request)) return u"";
  return store.block().record_name(store.find_form_record(request));
}

TEST_F(ClockSkinTest, the_skin_scale_is_two_above_191_dots_per_inch) {
  write_forms(R"(<form name="Main"/>)");
  struct Case {
    int dpi;
    int scale;
  };
  // The boundary cases straddle 191 and 192: 191 gives scale 1 and 192 gives scale 2, and 288
  // shows the scale stays 2 above that.
  for (const Case& c : std::vector<Case>{{96, 1}, {191, 1}, {192, 2}, {288, 2}}) {
    SCOPED_TRACE(c.dpi);
    // The free function and the store must agree on the scale for each density.
    EXPECT_EQ(skinner::skin_scale_for_dpi(c.dpi), c.scale);
    // The metrics are width, height and dpi; only the dpi varies here, and the store keeps it
    // unchanged.
    const PropertiesImpl store(kSkinPath, {480, 640, c.dpi});
    ASSERT_TRUE(store.usable());
    EXPECT_EQ(store.scale(), c.scale);
    EXPECT_EQ(store.dpi(), c.dpi);
  }
}

TEST_F(ClockSkinTest, the_variant_nearest_in_density_then_widest_then_highest_is_chosen) {
  // Sorted names form the tree with the middle one at the root, so between two variants
  // the later name is visited first.
  struct Case {
    const char* name;
    std::string forms;
    ScreenMetrics metrics;
    std::u16string chosen;  // empty: none
  };
  // Densities are compared after scaling: at 191 dpi the scale is 1, so Main counts as 96 and
  // MainHi as 192, and 192 is nearer; at 192 dpi the scale is 2, so they count as 192 and 384 and
  // Main matches exactly. Sizes are scaled too: 240 by 320 at scale 2 is 480 by 640, which
  // overflows a 400 by 600 screen, so nothing is chosen.
  const std::vector<Case> cases = {
      {"the 192 dpi variant at scale 1: densities 96 and 192",
       R"(<form name="Main"><point name="Size" x="240" y="320"/></form>
          <form name="MainHi" variant-of="Main"><point name="Size" x="240" y="320"/>
            <integer name="DPI" value="192"/></form>)",
       {480, 640, 191},
       u"MainHi"},
      {"the plain variant at scale 2: densities 192 and 384",
       R"(<form name="Main"><point name="Size" x="240" y="320"/></form>
          <form name="MainHi" variant-of="Main"><point name="Size" x="240" y="320"/>
            <integer name="DPI" value="192"/></form>)",
       {480, 640, 192},
       u"Main"},
      {"a nearer variant visited after a far one",
       R"(<form name="Main"><point name="Size" x="240" y="320"/></form>
          <form name="MainA" variant-of="Main"><point name="Size" x="240" y="320"/>
            <integer name="DPI" value="288"/></form>)",
       {240, 320, 96},
       u"Main"},
      {"a variant twice as dense as the screen when it is the only one",
       R"(<form name="Main"><point name="Size" x="240" y="320"/><integer name="DPI" value="192"/></form>)",
       {240, 320, 96},
       u"Main"},
      {"equal densities, the wider visited first",
       R"(<form name="Main"><point name="Size" x="200" y="300"/></form>
          <form name="MainWide" variant-of="Main"><point name="Size" x="240" y="300"/></form>)",
       {240, 320, 96},
       u"MainWide"},
      {"equal densities, the wider visited last",
       R"(<form name="Main"><point name="Size" x="240" y="300"/></form>
          <form name="MainNarrow" variant-of="Main"><point name="Size" x="200" y="300"/></form>)",
       {240, 320, 96},
       u"Main"},
      {"equal widths and heights: the later one",
       R"(<form name="Main"><point name="Size" x="240" y="300"/></form>
          <form name="MainA" variant-of="Main"><point name="Size" x="240" y="300"/></form>)",
       {240, 320, 96},
       u"Main"},
      {"equal widths: a later lower one loses",
       R"(<form name="Main"><point name="Size" x="240" y="280"/></form>
          <form name="MainA" variant-of="Main"><point name="Size" x="240" y="300"/></form>)",
       {240, 320, 96},
       u"MainA"},
      {"a variant too large for the screen, however near",
       R"(<form name="Main"><point name="Size" x="240" y="320"/><integer name="DPI" value="192"/></form>
          <form name="MainBig" variant-of="Main"><point name="Size" x="480" y="640"/></form>)",
       {240, 320, 96},
       u"Main"},
      {"sizes scaled past the screen",
       R"(<form name="Main"><point name="Size" x="240" y="320"/></form>)",
       {400, 600, 192},
       u""},
      {"a sizeless variant fits anywhere", R"(<form name="Main"/>)", {176, 220, 96}, u"Main"},
  };
  // Each case rewrites the skin and builds a fresh store, so no choice carries over from the
  // previous case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_forms(c.forms);
    PropertiesImpl store(kSkinPath, c.metrics);
    ASSERT_TRUE(store.usable());
    // "Main" is always the request; variants name it in variant-of, and the expected name is the
    // record actually chosen.
    EXPECT_EQ(chosen_form(store, u"Main"), c.chosen);
  }
}

TEST_F(ClockSkinTest, the_choice_report_lists_candidates_with_their_scaled_size_and_others_with_a_minus) {
  // At 192 dpi the scale is 2, so MainHi's 200 by 300 is reported as 400 600 and Main's 240 by 320
  // as 480 640; Other is no variant of Main and is marked with a minus.
  write_forms(R"(<form name="Main"><point name="Size" x="240" y="320"/></form>
                 <form name="MainHi" variant-of="Main"><point name="Size" x="200" y="300"/>
                   <integer name="DPI" value="192"/></form>
                 <form name="Other"><point name="Size" x="10" y="10"/></form>)");
  PropertiesImpl store(kSkinPath, {480, 640, 192});
  ASSERT_TRUE(store.select_form(u"Main"));
  EXPECT_EQ(store.form_choice_report(), u"+MainHi Size=400 600\n+Main Size=480 640\n-Other\n");
  // A request naming no form fails, and the report then marks every form with a minus and no size.
  ASSERT_FALSE(store.select_form(u"Mains"));
  EXPECT_EQ(store.form_choice_report(), u"-MainHi\n-Main\n-Other\n");
}

TEST_F(ClockSkinTest, screen_metrics_come_from_the_parameters_and_the_screen_dc_and_are_logged) {
  // The profile line sets the screen density to 191 on a 480 by 640 preset, and the log is turned
  // on before the metrics are taken.
  Device device("screen_dpi = 191", "pocketpc-480x640");
  device.set_log(true);
  // The dpi field is passed as 0, and the expected 191 matches the density the log shows was read
  // as LOGPIXELSY from the screen.
  const ScreenMetrics metrics = skinner::get_screen_metrics({480, 640, 0, 1});
  EXPECT_EQ(metrics.width, 480);
  EXPECT_EQ(metrics.height, 640);
  EXPECT_EQ(metrics.dpi, 191);
  const std::string log = device.log_text();
  // Both the density read and the resulting size must appear as consecutive log lines.
  EXPECT_NE(log.find("LOGPIXELSY=191\nresult.size=480 640\n"), std::string::npos) << log;
}

TEST_F(ClockSkinTest, the_readers_answer_from_the_fixture_skin_scaled_and_translated) {
  write_fixture();
  // Each language line is a key, a space and its text, ended by CRLF; skin strings equal to a key
  // are replaced by its text.
  std::ofstream(device_.host("\\Skins\\English.lng")) << "lblHello Hello there\r\nslide Sliding\r\n";
  Properties holder;
  // At 192 dpi the store runs at scale 2, so every point below comes out doubled.
  holder.load(u"\\Skins\\English.lng", kSkinPath, {480, 640, 192});
  ASSERT_TRUE(holder.store().usable());
  EXPECT_EQ(holder.store().scale(), 2);

  // The skin's Text value "lblHello" is a language key, so the reader returns its translation; a
  // missing property returns the given default.
  EXPECT_EQ(holder.get_string(u"FormMain", u"lblTime", u"Text", u"none"), u"Hello there");
  EXPECT_EQ(holder.get_string(u"FormMain", u"lblTime", u"Missing", u"none"), u"none");
  // Form-level strings are translated the same way: "slide" becomes "Sliding".
  EXPECT_EQ(holder.get_form_string(u"FormMain", u"AnimationKind", u""), u"Sliding");
  // Integers are not scaled: Offset stays 7 and StartPosition stays 2 at scale 2.
  EXPECT_EQ(holder.get_integer(u"FormMain", u"lblTime", u"Offset", 0), 7);
  EXPECT_EQ(holder.get_form_integer(u"FormMain", u"StartPosition", 0), 2);
  // An empty form name reads from the skin's kinds, here KindLabel's Height.
  EXPECT_EQ(holder.get_integer(u"", u"KindLabel", u"Height", 0), 18);
  // The skin's Position 10, 20 doubled by scale 2 gives 20, 40.
  EXPECT_EQ(holder.get_point(u"FormMain", u"lblTime", u"Position", {}), (liba::Point{20, 40}));
  EXPECT_EQ(holder.get_point(u"FormMain", u"lblTime", u"Missing", {3, 4}), (liba::Point{3, 4}));
  // The form's Size 240 by 320 doubled gives 480 by 640.
  EXPECT_EQ(holder.get_form_point(u"FormMain", u"Size", {}), (liba::Point{480, 640}));
  // The colour #102030 comes back with an opaque alpha of 0xFF.
  EXPECT_EQ(holder.get_color(u"FormMain", u"lblTime", u"TextColor", {}), (skinner::Color{0x10, 0x20, 0x30, 0xFF}));

  // The rect "1 1 4 4" reads as x, y, width and height: the outer box runs from 1 to 5 and, with
  // insets of 1, the inner box from 2 to 4; doubled, those are 2, 10, 4 and 8, as checked below.
  const skinner::Picture565Handle normal = holder.get_picture(u"FormMain", u"lblTime", u"Normal", {});
  ASSERT_TRUE(normal.picture);
  // The handle points at the store's own second picture, the button, rather than a copy of it.
  EXPECT_EQ(normal.picture, holder.store().pictures()[1].picture);
  // The drawing scale is the store's scale of 2.
  EXPECT_EQ(normal.picture->drawing_scale(), 2);
  EXPECT_EQ(normal.outer_top_left.x, 2);
  EXPECT_EQ(normal.outer_top_left.y, 2);
  EXPECT_EQ(normal.inner_top_left.x, 4);
  EXPECT_EQ(normal.inner_bottom_right.x, 8);
  EXPECT_EQ(normal.outer_bottom_right.x, 10);
  EXPECT_EQ(normal.outer_bottom_right.y, 10);
  EXPECT_EQ(normal.value, 1);
  EXPECT_FALSE(holder.get_picture(u"FormMain", u"lblTime", u"Missing", {}).picture);

  // The compiler's pictures as loaded: the colour key, and the opaque bit on the rest.
  const skinner::Picture565Handle background = holder.get_form_picture(u"FormMain", u"Background", {});
  // The surface keeps the art's own 4 by 3 pixels; scaling is left to drawing.
  ASSERT_TRUE(background.picture && background.picture->buffer());
  const display::Surface& face = *background.picture->buffer();
  ASSERT_EQ(face.width, 4);
  ASSERT_EQ(face.height, 3);
  // The transparent pixel holds the colour key 0xF81F, while the opaque red and blue pixels carry
  // the low green bit set, giving 0xF820 and 0x003F instead of the plain 0xF800 and 0x001F.
  EXPECT_EQ(face.row(0)[0], 0xF81F);
  EXPECT_EQ(face.row(0)[1], 0xF820);
  EXPECT_EQ(face.row(2)[3], 0x003F);

  const std::shared_ptr<skinner::FontRep> label = holder.get_font(u"FormMain", u"lblTime", u"Font", nullptr);
  ASSERT_TRUE(label);
  // The description keeps the skin's size of 12 and the scale separately; the log font height of
  // -32 matches 12 points at 192 dpi, since 12 × 192 / 72 = 32.
  EXPECT_EQ(label->description().size, 12);
  EXPECT_EQ(label->description().scale, 2);
  EXPECT_TRUE(label->description().bold);
  EXPECT_EQ(label->log_font().lfHeight, -32);
  const std::shared_ptr<skinner::FontRep> small = holder.get_font(u"", u"KindLabel", u"Font", nullptr);
  ASSERT_TRUE(small);
  // A kind's font is the same shared object as the store's second font, "small".
  EXPECT_EQ(small, holder.store().fonts()[1]);
  EXPECT_TRUE(small->description().italic);

  // The fixture lists one automatic control, which comes back as its id and class.
  ASSERT_EQ(holder.auto_control_count(u"FormMain"), 1u);
  EXPECT_EQ(holder.auto_control(u"FormMain", 0),
            (std::pair<std::u16string, std::u16string>{u"btnSnooze", u"Auto.Button"}));
}

TEST_F(ClockSkinTest, loading_logs_each_picture_and_the_fonts) {
  write_fixture();
  // The log is turned on only after the fixture is written, so it holds only what constructing the
  // store logs.
  device_.set_log(true);
  // At 96 dpi the heights are 12 × 96 / 72 = 16 for "label" and 9 × 96 / 72 = 12 for "small",
  // matching the expected log lines.
  const PropertiesImpl store(kSkinPath, {240, 320, 96});
  ASSERT_TRUE(store.usable());
  // The times are the tick counter's, so only their form is checked.
  const std::string log = device_.log_text();
  // Each line is a regular expression, so braces and dots in the expected text are escaped.
  for (const char* line :
       {"PropertiesImpl::PropertiesImpl picture load time=[0-9.]+ \\{face\\}\n",
        "PropertiesImpl::PropertiesImpl picture load time=[0-9.]+ \\{button\\}\n", "dpiy=96 log_font.lfHeight=-16\\}\n",
        "dpiy=96 log_font.lfHeight=-12\\}\n", "PropertiesImpl::PropertiesImpl fonts create time=[0-9.]+\n"})
    EXPECT_TRUE(std::regex_search(log, std::regex(line))) << line << "\n" << log;
}

TEST_F(ClockSkinTest, a_skin_that_cannot_be_read_whole_checked_or_pictured_is_no_usable_skin) {
  struct Case {
    const char* name;
    std::function<void(const Device&)> spoil;
    std::string logged;
  };
  // Overwrites four bytes of the compiled skin at offset, least significant byte first.
  const auto patch = [](const Device& device, std::size_t offset, std::uint32_t value) {
    // Opened for reading and writing so the rest of the file is kept as it is.
    std::fstream file(device.host(kSkinDevicePath), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    for (int i = 0; i < 4; ++i) file.put(static_cast<char>(value >> (8 * i)));
  };
  const std::vector<Case> cases = {
      {"no skin file", [](const Device& d) { std::filesystem::remove(d.host(kSkinDevicePath)); },
       "Error: skin [\\Skins\\clock\\clock.skin] failed to load"},
      {"shorter than a header", [](const Device& d) { std::filesystem::resize_file(d.host(kSkinDevicePath), 100); },
       "Error: skin [\\Skins\\clock\\clock.skin] has no valid header"},
      {"a wrong magic", [&](const Device& d) { patch(d, 0, 0x12345678); },
       "Error: skin [\\Skins\\clock\\clock.skin] has no valid header"},
      {"a name list past the block", [&](const Device& d) { patch(d, skinner::kHeaderNameList, 0xFFFFFFF0); },
       "Error: skin [\\Skins\\clock\\clock.skin] is damaged: name list text 0 outside the block"},
      {"a form tree past the block", [&](const Device& d) { patch(d, skinner::kHeaderFormRoot, 0x7FFFFFF0); },
       "Error: skin [\\Skins\\clock\\clock.skin] is damaged: record outside the block"},
      {"a missing picture", [](const Device& d) { std::filesystem::remove(d.host("\\Skins\\clock\\bin\\button.bmp")); },
       "PropertiesImpl::PropertiesImpl picture failed to load {button}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is written again before each spoil, so every case damages a whole, freshly
    // compiled skin.
    write_fixture();
    c.spoil(device_);
    // The log is never cleared, so each case looks for its line anywhere in what has accumulated.
    device_.set_log(true);
    const PropertiesImpl store(kSkinPath, {240, 320, 96});
    EXPECT_FALSE(store.usable());
    // An unusable store holds no pictures and no fonts, even when only one picture failed after
    // the header and records were read.
    EXPECT_TRUE(store.pictures().empty());
    EXPECT_TRUE(store.fonts().empty());
    EXPECT_NE(device_.log_text().find(c.logged), std::string::npos) << device_.log_text();
  }
}

TEST_F(ClockSkinTest, queries_that_the_skin_cannot_answer_end_the_program_with_their_report) {
  write_fixture();
  Properties holder;
  // On a screen too small for the form: the screen's size stands for the work area, and
  // the report lists the candidates.
  holder.load(u"\\Skins\\English.lng", kSkinPath, {200, 300, 96});
  ASSERT_TRUE(holder.store().usable());
  // The expected report quotes the path and form in braces, with regex escapes for the
  // backslashes, braces and dots.
  EXPECT_DEATH(holder.get_form_integer(u"FormMain", u"StartPosition", 0),
               "report_no_form @ Skin file \\{\\\\Skins\\\\clock\\\\clock\\.skin\\} has no form "
               "\\{FormMain\\} for workarea_size=200 300\\. list of all forms:\n\\+FormMain Size=240 320\n");

  // Reloading on a 240 by 320 screen lets FormMain be chosen, so the query now fails only on the
  // unknown control lblDate.
  holder.load(u"\\Skins\\English.lng", kSkinPath, {240, 320, 96});
  EXPECT_DEATH(holder.get_integer(u"FormMain", u"lblDate", u"Offset", 0),
               "report_no_control @ Skin file \\{\\\\Skins\\\\clock\\\\clock\\.skin\\} form "
               "\\{FormMain\\} has no control \\{lblDate\\}");

  // Without face.bmp the skin has a missing picture, so a new holder's load yields no skin and
  // every later query ends the program.
  std::filesystem::remove(device_.host("\\Skins\\clock\\bin\\face.bmp"));
  Properties without_skin;
  EXPECT_EQ(without_skin.load(u"\\Skins\\English.lng", kSkinPath, {240, 320, 96}), Properties::Outcome::none);
  EXPECT_DEATH(without_skin.get_integer(u"FormMain", u"lblTime", u"Offset", 0),
               "report_no_skin @ Skin file \\{\\\\Skins\\\\clock\\\\clock\\.skin\\} was invalid");
}

TEST_F(ClockSkinTest, a_load_replaces_language_and_store_then_runs_the_reload_hooks_in_order) {
  write_fixture();
  std::ofstream(device_.host("\\Skins\\English.lng")) << "lblHello Hello there\r\n";
  Properties holder;
  // A holder that has loaded nothing has an unusable store.
  EXPECT_FALSE(holder.store().usable());
  std::vector<std::string> calls;
  Properties::HookId second = 0;
  // The first hook reports whether the new skin is already in place, and removes the second hook
  // while the hooks are running.
  holder.add_reload_hook([&] {
    calls.push_back(holder.store().usable() ? "first sees the new skin" : "first sees no skin");
    holder.remove_reload_hook(second);
  });
  // second is assigned only after the first hook's lambda captured it by reference, so the first
  // hook removes the real id.
  second = holder.add_reload_hook([&] { calls.push_back("second"); });
  const Properties::HookId third = holder.add_reload_hook([&] { calls.push_back("third"); });

  holder.load(u"\\Skins\\English.lng", kSkinPath, {240, 320, 96});
  // The hooks run after the store is replaced and in the order they were added; the second,
  // removed during this pass, does not run.
  EXPECT_EQ(calls, (std::vector<std::string>{"first sees the new skin", "third"}));
  EXPECT_EQ(holder.get_string(u"FormMain", u"lblTime", u"Text", u""), u"Hello there");

  // A language file that cannot be read still replaces the table.
  calls.clear();
  holder.remove_reload_hook(third);
  // The language file is missing, and third has been removed, so only the first hook runs.
  holder.load(u"\\Skins\\Missing.lng", kSkinPath, {240, 320, 96});
  EXPECT_EQ(calls, (std::vector<std::string>{"first sees the new skin"}));
  // With the table emptied, the skin's own value "lblHello" is returned untranslated.
  EXPECT_EQ(holder.get_string(u"FormMain", u"lblTime", u"Text", u""), u"lblHello");
}

TEST_F(ClockSkinTest, a_skin_that_cannot_serve_gives_way_to_the_default_then_to_the_skin_in_use) {
  write_fixture();
  // The default skin: the fixture in another folder, with its pictures.
  const path default_folder = device_.host("\\Skins\\default");
  // The default skin is the same fixture compiled into another folder, with its own bin pictures.
  clock_test::write_clock_skin(kFixtureSkin, art_, default_folder / "default.skin");
  const std::u16string default_path = u"\\Skins\\default\\default.skin";
  // The fallback names the default skin's path and what the program needs from a skin: forms, form
  // and control pairs, and kinds.
  Properties::Fallback fallback{default_path, {{u"FormMain"}, {{u"FormMain", u"lblTime"}}, {u"KindLabel"}}};
  device_.set_log(true);

  Properties holder;
  int reloads = 0;
  holder.add_reload_hook([&] { ++reloads; });
  // A usable requested skin that has everything needed gives asked, and the store takes the
  // requested path.
  EXPECT_EQ(holder.load(u"", kSkinPath, {240, 320, 96}, fallback), Properties::Outcome::asked);
  EXPECT_EQ(holder.store().path(), kSkinPath);

  struct Case {
    const char* name;
    Properties::Fallback fallback;
    Properties::Outcome outcome;
    std::string logged;
  };
  // Each case's needs are met by neither skin, so the holder keeps the skin in use and reports
  // previous.
  const std::vector<Case> cases = {
      {"a control the program needs is missing",
       {default_path, {{u"FormMain"}, {{u"FormMain", u"lblDate"}}, {}}},
       Properties::Outcome::previous,
       "skin [\\Skins\\clock\\clock.skin] is not usable: no control {FormMain/lblDate}"},
      {"a kind is missing", {default_path, {{}, {}, {u"KindDate"}}}, Properties::Outcome::previous,
       "skin [\\Skins\\default\\default.skin] is not usable: no kind {KindDate}"},
      {"no variant of a form fits", {default_path, {{u"FormPopup"}, {}, {}}}, Properties::Outcome::previous,
       "Properties::load keeps skin [\\Skins\\clock\\clock.skin]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reloads = 0;
    // Keeping the previous skin still runs the reload hooks once and leaves the holder with a
    // skin.
    EXPECT_EQ(holder.load(u"", kSkinPath, {240, 320, 96}, c.fallback), c.outcome);
    EXPECT_TRUE(holder.has_skin());
    EXPECT_EQ(reloads, 1);
    EXPECT_NE(device_.log_text().find(c.logged), std::string::npos) << device_.log_text();
  }

  // A skin without its pictures: the default serves, and the program reads on.
  std::filesystem::remove(device_.host("\\Skins\\clock\\bin\\face.bmp"));
  // With a picture gone from the requested skin, the default skin serves, and reads answer from
  // it.
  EXPECT_EQ(holder.load(u"", kSkinPath, {240, 320, 96}, fallback), Properties::Outcome::default_skin);
  EXPECT_EQ(holder.store().path(), default_path);
  EXPECT_EQ(holder.get_integer(u"FormMain", u"lblTime", u"Offset", 0), 7);

  // Neither serves and nothing was in use: no skin, no hook, and the program goes on.
  std::filesystem::remove(default_folder / "bin" / "button.bmp");
  Properties fresh;
  bool reloaded = false;
  fresh.add_reload_hook([&] { reloaded = true; });
  // A holder that had no skin in use gets none, keeps no skin and runs no hook.
  EXPECT_EQ(fresh.load(u"", kSkinPath, {240, 320, 96}, fallback), Properties::Outcome::none);
  EXPECT_FALSE(fresh.has_skin());
  EXPECT_FALSE(reloaded);
  EXPECT_NE(device_.log_text().find("Properties::load no usable skin"), std::string::npos);

  // A readable skin that lacks what the program needs serves no better.
  write_fixture();
  Properties lacking;
  EXPECT_EQ(lacking.load(u"", kSkinPath, {240, 320, 96}, {u"", {{u"FormPopup"}, {}, {}}}), Properties::Outcome::none);
  EXPECT_FALSE(lacking.has_skin());
}

}  // namespace
