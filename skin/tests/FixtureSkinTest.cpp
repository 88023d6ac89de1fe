// One skin compiled by bellwick-skinc as the build runs it, loaded through the holder at
// scale 1 and 2: the form variant it chooses, control and kind lookups, typed properties,
// translation through a language file, and its pictures and texts drawn into 32-bit and
// 16-bit DIB sections, checked pixel by pixel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <stdexcept>

#include "platform/testing/support/ChildProcess.h"
#include "skin/LiveForm.h"
#include "skin/Properties.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

using skin_test::Device;
using skin_test::Rgba;
using skin_test::Target;

// Colours are 0xRRGGBB with no alpha byte, the same form Target::fill takes and Target::at
// returns, so the pixel checks below compare them directly.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kCyan = 0x00FFFF,
                        kMagenta = 0xFF00FF, kWhite = 0xFFFFFF, kBlack = 0x000000;
// Each colour maps to one character both ways. write_art turns characters into pixels, and
// Target::picture turns drawn pixels back into characters, so every expected drawing below can be
// read as rows of letters.
const std::vector<std::pair<std::uint32_t, char>> kLegend = {{kRed, 'R'},    {kGreen, 'G'}, {kBlue, 'B'},
                                                             {kYellow, 'Y'}, {kCyan, 'C'},  {kMagenta, 'M'},
                                                             {kWhite, 'W'},  {kBlack, 'K'}};

// Art from rows of characters of the legend; '.' is transparent.
void write_art(const skin_test::fs::path& path, const std::vector<std::string>& rows) {
  // The width comes from the first row, so every row must be as long as the first.
  skin_test::write_png(path, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), [&](int x, int y) {
    const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    // '.' becomes white at alpha 0, which is fully transparent, so the picture gets a mask there.
    if (c == '.') return Rgba{255, 255, 255, 0};
    for (const auto& [colour, character] : kLegend)
      if (character == c) return skin_test::rgba(colour);
    // A character that is not in the legend becomes opaque black, the same as 'K'.
    return Rgba{0, 0, 0, 255};
  });
}

// The source has one 240 x 320 size, two fonts and seven pictures; only "tile" has a separate
// double-scale file. It has three forms named FormMain and its variants, which differ only in
// Size, a form Other with its own btnOk, and a kind that is read with an empty form name.
const char kSource[] = R"(<skin devices="SP">
  <sizes><size width="240" height="320" dpi="96"/></sizes>
  <fonts>
    <font id="title" size="12" bold="1" face="Tahoma"/>
    <font id="note" size="9" italic="1" underline="1" face="Courier New"/>
  </fonts>
  <pictures>
    <picture name="bar" file="art/bar.png"/>
    <picture name="ok" file="art/ok.png"/>
    <picture name="glow" file="art/glow.png"/>
    <picture name="dot" file="art/dot.png"/>
    <picture name="hole" file="art/hole.png"/>
    <picture name="wide" file="art/wide.png"/>
    <picture name="tile" file="art/tile.png" double="art/tile2.png"/>
  </pictures>
  <form name="FormMain">
    <point name="Size" x="240" y="268"/>
    <integer name="StartPosition" value="3"/>
    <picture name="Background" ref="dot" insets="1 1 1 1" middle="stretch"/>
    <control name="btnOk" class="Button">
      <point name="Position" x="10" y="15"/>
      <integer name="Width" value="7"/>
      <string name="Text" value="lblOk"/>
      <string name="Plain" value="untranslated"/>
      <string name="Cursor" value="HAND"/>
      <string name="LowerCursor" value="hand"/>
      <colour name="TextColour" value="#102030"/>
      <picture name="Normal" ref="ok" rect="1 2 3 2" insets="1 0 1 1" middle="stretch"/>
      <picture name="Tiled" ref="bar" insets="2 1 2 1"/>
      <picture name="Stretched" ref="bar" insets="2 1 2 1" middle="stretch"/>
      <picture name="Glow" ref="glow"/>
      <picture name="Dot" ref="dot" insets="1 1 1 1"/>
      <picture name="Hole" ref="hole" insets="1 1 1 1"/>
      <picture name="Wide" ref="wide" insets="8 0 6 0"/>
      <picture name="Tile" ref="tile"/>
      <picture name="Ok" ref="ok"/>
      <font name="Font" ref="title"/>
      <font name="Note" ref="note"/>
    </control>
    <auto name="btnOk" class="Auto.Button"/>
  </form>
  <form name="FormMainBig" variant-of="FormMain"><point name="Size" x="240" y="300"/></form>
  <form name="FormMainWide" variant-of="FormMain"><point name="Size" x="320" y="240"/></form>
  <form name="Other"><control name="btnOk"><string name="Text" value="Other"/></control></form>
  <kind name="KindScroll" class="ScrollBar"><integer name="Vertical" value="1"/></kind>
</skin>
)";

// These are device paths; SetUp writes both files to them through device_.host.
constexpr char16_t kSkin[] = u"\\Program Files\\Bellwick\\fixture.skin";
constexpr char16_t kLanguage[] = u"\\Program Files\\Bellwick\\en.lng";

// The device with the fixture skin (compiled by the program) and its language file.
class FixtureSkinTest : public ::testing::Test {
 protected:
  // This runs once for the suite. The art and the XML source go into one fresh temporary folder
  // that every test shares, while each test compiles its own copy into its own device in SetUp.
  static void SetUpTestSuite() {
    // A folder of this process's own: ctest runs the tests of the suite side by side.
    std::string pattern = (skin_test::fs::temp_directory_path() / "bellwick-skin-fixture-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the XXXXXX inside pattern, so afterwards pattern
    // holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // The path is held through a static pointer so it lives until TearDownTestSuite deletes it.
    source_folder_ = new skin_test::fs::path(pattern);
    const skin_test::fs::path& folder = *source_folder_;
    // The bar picture is 7 x 3, with columns RR G . Y MM. With insets 2 and 2 the borders are RR
    // and MM, and the middle is "G.Y", whose '.' is transparent.
    write_art(folder / "art/bar.png", {"RRG.YMM", "RRG.YMM", "RRG.YMM"});
    // The ok picture is 4 x 4 and red, with a blue pixel at (1, 1) and transparent top-left and
    // bottom-right corners. Those corners are the only masked pixels.
    write_art(folder / "art/ok.png", {".RRR", "RBRR", "RRRR", "RRR."});
    // The glow picture is one row of red whose alpha rises 0, 128 and 255 across it, so it is
    // stored with alpha rather than with a mask.
    skin_test::write_png(folder / "art/glow.png", 3, 1, [](int x, int) {
      return skin_test::rgba(kRed, x == 0 ? 0 : x == 1 ? 128 : 255);
    });
    // The dot picture has a one-pixel border in distinct colours around a blue middle pixel. The
    // hole picture is the same, with a transparent middle.
    write_art(folder / "art/dot.png", {"RGR", "YBM", "RCR"});
    write_art(folder / "art/hole.png", {"RGR", "Y.M", "RCR"});
    // The wide picture is 15 x 1. With insets 8 and 6 the left border is RGRGRGRG, the middle is
    // the single K, and the right border is BYBYBY.
    write_art(folder / "art/wide.png", {"RGRGRGRGKBYBYBY"});
    write_art(folder / "art/tile.png", {"RR", "RR"});
    // tile2 is the "double" file of tile. At scale 2 it is used as it is, and its '.' gives it its
    // own mask.
    write_art(folder / "art/tile2.png", {"RB.B", "BRBR", "RBRB", "BRBR"});
    platform::testing::write_host(folder / "fixture.xml", kSource);
  }
  static void TearDownTestSuite() {
    skin_test::fs::remove_all(*source_folder_);
    delete source_folder_;
  }

  // The skin is compiled for each test, so every test starts from a device with fresh files of its
  // own.
  void SetUp() override {
    const skin_test::fs::path out = device_.host("\\Program Files\\Bellwick\\fixture.skin");
    // BELLWICK_SKINC is the compiler path that the build passes in. The compiler reads the shared
    // source and writes into this test's device.
    platform::testing::ChildProcess compiler(
        {BELLWICK_SKINC, (*source_folder_ / "fixture.xml").string(), "-o", out.string()});
    ASSERT_TRUE(compiler.started());
    ASSERT_EQ(compiler.exit_code(), 0);
    // Each line is a key followed by its text. The test of "Plain" expects " kept", so the key
    // "untranslated" ends at '=' and the space after it stays in the text.
    platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\en.lng"),
                                  "lblOk Good day\r\nHAND Pointer\r\nuntranslated= kept\r\n");
    // The holder is created for each test and TearDown destroys it, so no load leaks into the next
    // test.
    holder_ = skinner::create_skin_engine();
  }
  // The holder is moved into the destroy function, which takes ownership of it.
  void TearDown() override { skinner::destroy_skin_engine(std::move(holder_)); }

  // Loads the fixture at scale 1 (a 240 x 320 screen) or 2 (480 x 640).
  void load(int scale) {
    // The last argument is the area the variants must fit: 240 x 294 at scale 1. FormMain at 240 x
    // 268 fits it. FormMainBig at 300 high and FormMainWide at 320 wide do not.
    skinner::load_skin(*holder_, kSkin, kLanguage, {240 * scale, 320 * scale}, {240 * scale, 294 * scale});
    ASSERT_TRUE(holder_->store().usable());
    // A screen twice as large gives scale 2; all scaled values below double with it.
    ASSERT_EQ(holder_->store().scale(), scale);
  }

  // Every picture test reads a picture of btnOk in FormMain, with an empty picture as the default.
  skinner::Picture picture(std::u16string_view key) { return holder_->get_picture(u"FormMain", u"btnOk", key, {}); }

  // Draws the picture onto a black target and returns the target's rows through the legend.
  std::vector<std::string> drawn(const skinner::Picture& picture, liba::Point size, int bits = 32,
                                 liba::Point at = {0, 0}, liba::Point margin = {0, 0}) {
    // The target holds the picture at `at` plus a margin, so the pixels around the picture show
    // whether the drawing stays inside it. The black fill makes every transparent pixel read as
    // 'K'.
    Target target(at.x + size.x + margin.x, at.y + size.y + margin.y, bits);
    target.fill(kBlack);
    // The canvas covers the whole target with no offset, so picture coordinates are target
    // coordinates.
    skinner::Canvas canvas(target.dc(), {0, 0}, {target.width(), target.height()});
    picture.draw(canvas, at, size);
    return target.picture(0, 0, target.width(), target.height(), kLegend);
  }

  // The folder is static because it is made once for the suite, while each test builds its own
  // device.
  static skin_test::fs::path* source_folder_;
  Device device_{"font = test"};
  std::unique_ptr<skinner::Properties> holder_;
};

skin_test::fs::path* FixtureSkinTest::source_folder_ = nullptr;

TEST_F(FixtureSkinTest, the_compiled_skin_loads_and_chooses_the_variant_that_fits_at_either_scale) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    load(scale);
    skinner::PropertiesImpl& store = holder_->store();
    // The counts match the source: seven pictures and two fonts.
    EXPECT_EQ(store.pictures().size(), 7u);
    EXPECT_EQ(store.fonts().size(), 2u);
    // Looking up the form record and reading its name back gives the same name.
    EXPECT_EQ(store.block().record_name(store.find_form_record(u"FormMain")), u"FormMain");
    // Size is scaled, and it stays 268 high rather than 300. That shows the base form was chosen
    // and neither variant was.
    EXPECT_EQ(holder_->get_form_point(u"FormMain", u"Size", {}), (liba::Point{240 * scale, 268 * scale}));
    EXPECT_EQ(holder_->get_form_integer(u"FormMain", u"StartPosition", 0), 3);
    // Other has a control named btnOk of its own, separate from the one in FormMain.
    EXPECT_EQ(holder_->get_string(u"Other", u"btnOk", u"Text", u""), u"Other");
    // An empty form name reaches the kind, whose value is not scaled.
    EXPECT_EQ(holder_->get_integer(u"", u"KindScroll", u"Vertical", 0), 1);
    // The auto entry has the same name as the control, btnOk, but is kept in its own list.
    EXPECT_EQ(holder_->auto_control_count(u"FormMain"), 1u);
    EXPECT_EQ(holder_->auto_control(u"FormMain", 0),
              (std::pair<std::u16string, std::u16string>{u"btnOk", u"Auto.Button"}));
  }
}

TEST_F(FixtureSkinTest, stored_values_are_scaled_and_defaults_never_are) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    load(scale);
    skinner::Properties& p = *holder_;
    // A stored point is scaled, and the default {1, 2} is ignored.
    EXPECT_EQ(p.get_point(u"FormMain", u"btnOk", u"Position", {1, 2}), (liba::Point{10 * scale, 15 * scale}));
    // A default is returned exactly as given: at scale 2, {10, 15} stays {10, 15}.
    EXPECT_EQ(p.get_point(u"FormMain", u"btnOk", u"Missing", {10, 15}), (liba::Point{10, 15}));
    EXPECT_EQ(p.get_scaled_integer(u"FormMain", u"btnOk", u"Width", 3), 7 * scale);
    EXPECT_EQ(p.get_scaled_integer(u"FormMain", u"btnOk", u"Missing", 3), 3);
    // get_integer reads the same value as get_scaled_integer, but never scales it: 7 at either
    // scale.
    EXPECT_EQ(p.get_integer(u"FormMain", u"btnOk", u"Width", 3), 7);
    EXPECT_EQ(p.get_form_point(u"FormMain", u"Missing", {5, 6}), (liba::Point{5, 6}));
    // "#102030" is read as red 0x10, green 0x20 and blue 0x30, and alpha 0xFF is filled in.
    EXPECT_EQ(p.get_color(u"FormMain", u"btnOk", u"TextColour", {}), (skinner::Color{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(p.get_color(u"FormMain", u"btnOk", u"Missing", {1, 2, 3, 4}), (skinner::Color{1, 2, 3, 4}));

    const skinner::Picture normal = picture(u"Normal");
    const skinner::PictureGeometry expected{1 * scale, 2 * scale, 2 * scale,
                                            2 * scale, 3 * scale, 3 * scale,
                                            4 * scale, 4 * scale, skinner::kMiddleStretch};
    // Every coordinate of the geometry scales, and the middle mode comes from middle="stretch".
    EXPECT_EQ(normal.geometry(), expected);
    // The size matches the last two numbers of rect "1 2 3 2": 3 x 2 at scale 1 and 6 x 4 at scale
    // 2.
    EXPECT_EQ(normal.get_size(), (liba::Point{3 * scale, 2 * scale}));
    // The border size sums the insets "1 0 1 1": 1 + 1 across and 0 + 1 down, which gives 2 x 1 at
    // scale 1.
    EXPECT_EQ(normal.border_size(), (liba::Point{2 * scale, 1 * scale}));
    // A picture with no middle attribute tiles.
    EXPECT_EQ(picture(u"Tiled").geometry().mode, skinner::kMiddleTile);
    EXPECT_TRUE(holder_->get_picture(u"FormMain", u"btnOk", u"Missing", {}).empty());

    const skinner::Font title = p.get_font(u"FormMain", u"btnOk", u"Font", {});
    ASSERT_TRUE(title.gdi_font());
    EXPECT_EQ(title.use_count(), 2);  // the table's handle and this one
    const skinner::Font note = p.get_font(u"FormMain", u"btnOk", u"Note", {});
    // Different descriptions give distinct GDI fonts.
    EXPECT_NE(note.gdi_font(), title.gdi_font());
  }
}

TEST_F(FixtureSkinTest, strings_are_looked_up_in_the_language_and_cursor_names_are_not) {
  load(1);
  skinner::Properties& p = *holder_;
  // The stored value "lblOk" is a key, so the translated text comes back.
  EXPECT_EQ(p.get_string(u"FormMain", u"btnOk", u"Text", u"x"), u"Good day");
  // Every stored string is looked up, not only values that look like keys.
  EXPECT_EQ(p.get_string(u"FormMain", u"btnOk", u"Plain", u"x"), u" kept");
  EXPECT_EQ(p.get_string(u"FormMain", u"btnOk", u"Missing", u"fallback"), u"fallback");
  // "Other" is not a key in the language file, so it comes back unchanged.
  EXPECT_EQ(p.get_string(u"Other", u"btnOk", u"Text", u"x"), u"Other");
  EXPECT_EQ(p.translate(u"lblOk", u"d"), u"Good day");
  // translate falls back to the caller's default, while translate_key falls back to the key
  // itself.
  EXPECT_EQ(p.translate(u"lblNo", u"d"), u"d");
  EXPECT_EQ(p.translate_key(u"lblNo"), u"lblNo");

  const skinner::Cursor arrow = skinner::Cursor::parse(u"ARROW");
  // Cursor names are not translated: "HAND" gives the system hand cursor even though the language
  // file has a HAND line.
  EXPECT_EQ(p.get_cursor(u"FormMain", u"btnOk", u"Cursor", arrow).handle(), LoadCursorW(nullptr, IDC_HAND));
  // "hand" in lower case is not a name in the cursor table, so the default arrow is kept.
  EXPECT_EQ(p.get_cursor(u"FormMain", u"btnOk", u"LowerCursor", arrow).handle(), arrow.handle());
  EXPECT_EQ(p.get_cursor(u"FormMain", u"btnOk", u"Missing", arrow).handle(), arrow.handle());
}

TEST_F(FixtureSkinTest, empty_form_and_kind_names_read_every_default_without_a_report) {
  load(2);
  skinner::Properties& p = *holder_;
  // With empty form and control names every getter returns its default as it is, even the scaled
  // getter at scale 2, where 4 stays 4.
  EXPECT_EQ(p.get_integer(u"", u"", u"Width", 4), 4);
  EXPECT_EQ(p.get_scaled_integer(u"", u"", u"Width", 4), 4);
  EXPECT_EQ(p.get_point(u"", u"", u"Position", {3, 4}), (liba::Point{3, 4}));
  // A default string is not translated, even when it is a key of the language file.
  EXPECT_EQ(p.get_string(u"", u"", u"Text", u"lblOk"), u"lblOk");
  EXPECT_EQ(p.get_color(u"", u"", u"TextColour", {9, 9, 9, 9}), (skinner::Color{9, 9, 9, 9}));
  EXPECT_TRUE(p.get_picture(u"", u"", u"Normal", {}).empty());
  EXPECT_TRUE(p.get_cursor(u"", u"", u"Cursor", {}).empty());
  const skinner::Font font;
  // The default font is compared by its GDI handle.
  EXPECT_EQ(p.get_font(u"", u"", u"Font", font).gdi_font(), font.gdi_font());
}

// A stand-in for a form: counts its loads and reads one text of the holder.
class StubForm final : public skinner::LiveForm {
 public:
  // The form registers itself when it is constructed and unregisters when it is destroyed, so it
  // is on the live list only while it exists.
  StubForm(skinner::Properties& holder, std::vector<std::string>& journal, std::string name)
      : holder_(holder), journal_(journal), name_(std::move(name)) {
    skinner::register_live_form(*this);
  }
  ~StubForm() override { skinner::unregister_live_form(*this); }
  // The holder tells a reload which forms belong to the holder being reloaded.
  const skinner::Properties* holder() const override { return &holder_; }
  // Each load records the form's name and the text it read, so the journal shows the order of the
  // reloads and which language each one used.
  void load() override {
    const std::u16string text = holder_.get_string(u"FormMain", u"btnOk", u"Text", u"");
    journal_.push_back(name_ + ":" + std::string(text.begin(), text.end()));
  }

 private:
  // These are references: the holder and the journal must outlive the form.
  skinner::Properties& holder_;
  std::vector<std::string>& journal_;
  std::string name_;
};

TEST_F(FixtureSkinTest, a_new_skin_or_language_reloads_the_live_forms_of_the_holder_in_order) {
  load(1);
  std::vector<std::string> journal;
  // This second holder is never reloaded, so its form must never appear in the journal.
  skinner::Properties other_holder;
  // The forms register in the order first, elsewhere, second. The journal expects first and then
  // second.
  StubForm first(*holder_, journal, "first");
  StubForm elsewhere(other_holder, journal, "elsewhere");
  StubForm second(*holder_, journal, "second");

  // A picture taken from the old skin still draws once its store is gone.
  const skinner::Picture old_ok = picture(u"Ok");
  platform::testing::write_host(device_.host("\\Program Files\\Bellwick\\de.lng"), "lblOk Guten Tag\r\n");
  // Loading the skin again with a German file reloads only the two forms of this holder, in the
  // order they registered.
  skinner::load_skin(*holder_, kSkin, u"\\Program Files\\Bellwick\\de.lng", {240, 320}, {240, 294});
  EXPECT_EQ(journal, (std::vector<std::string>{"first:Guten Tag", "second:Guten Tag"}));
  // The old picture still draws the same pixels: its transparent corners show black and its blue
  // pixel stays at (1, 1).
  EXPECT_EQ(drawn(old_ok, {4, 4}), (std::vector<std::string>{"KRRR", "RBRR", "RRRR", "RRRK"}));

  journal.clear();
  // A language file that cannot be read makes load_language return false. No form reloads, and the
  // old table stays in place, as the next check shows.
  EXPECT_FALSE(holder_->load_language(u"\\Program Files\\Bellwick\\none.lng"));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(holder_->translate_key(u"lblOk"), u"Guten Tag");
  // A successful language load also reloads the live forms, in the same order.
  EXPECT_TRUE(holder_->load_language(kLanguage));
  EXPECT_EQ(journal, (std::vector<std::string>{"first:Good day", "second:Good day"}));
  EXPECT_EQ(holder_->store().counters().queries, 2u);

  // A language file that cannot be read still replaces the table when a skin loads.
  skinner::load_skin(*holder_, kSkin, u"\\Program Files\\Bellwick\\none.lng", {240, 320}, {240, 294});
  // The key comes back as it is, so the table is now empty rather than still holding the German
  // text.
  EXPECT_EQ(holder_->translate_key(u"lblOk"), u"lblOk");
}

TEST_F(FixtureSkinTest, picture_copies_share_the_table_entry_and_count_their_uses) {
  load(1);
  // Index 1 is "ok", the second picture in source order, which is the entry that picture(u"Ok")
  // copies.
  const skinner::Picture& table_entry = holder_->store().pictures()[1];
  // Only the table holds the entry, so the count is one.
  EXPECT_EQ(table_entry.use_count(), 1);
  {
    const skinner::Picture copy = picture(u"Ok");
    // A copy shares the entry's rep and adds one to the count. Leaving the scope takes that one
    // away again.
    EXPECT_EQ(table_entry.use_count(), 2);
    EXPECT_EQ(copy.rep(), table_entry.rep());
  }
  EXPECT_EQ(table_entry.use_count(), 1);
}

TEST_F(FixtureSkinTest, tiled_and_stretched_middles_and_the_hit_test_agree) {
  load(1);
  struct Case {
    std::u16string key;
    std::string row;          // the picture's rows, drawn 11 wide
    std::string transparent;  // hit test along a row: 'T' transparent
  };
  // Tiled, drawn 11 wide, gives the RR border, then "G.Y" repeated over the 7 middle pixels as
  // GKYGKYG, then MM. Stretched widens the 3 middle pixels to 7, giving GGG, KK and YY. Hit-test
  // index i is target x = i + 1, so the tiled K pixels at x 4 and 7 give T at indices 3 and 6.
  const std::vector<Case> cases = {
      {u"Tiled", "RRGKYGKYGMM", "...T..T...."},
      {u"Stretched", "RRGGGKKYYMM", ".....TT...."},
  };
  for (int bits : {32, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.key.begin(), c.key.end()) + " " + std::to_string(bits));
      const skinner::Picture bar = picture(c.key);
      // The picture is drawn at (1, 1) with a one-pixel margin, so the surrounding frame of K
      // shows that nothing is painted outside.
      EXPECT_EQ(drawn(bar, {11, 3}, bits, {1, 1}, {1, 1}),
                (std::vector<std::string>{"KKKKKKKKKKKKK", "K" + c.row + "K", "K" + c.row + "K", "K" + c.row + "K",
                                          "KKKKKKKKKKKKK"}));
      std::string hits;
      // The hit test runs along row 2, the middle row of a picture 3 high placed at y 1.
      for (int x = 1; x < 12; ++x) hits += bar.is_transparent_at({1, 1}, {11, 3}, {x, 2}) ? 'T' : '.';
      EXPECT_EQ(hits, c.transparent);
      // Points outside the drawn rectangle count as transparent: left of it, right of it and below
      // it.
      EXPECT_TRUE(bar.is_transparent_at({1, 1}, {11, 3}, {0, 2}));
      EXPECT_TRUE(bar.is_transparent_at({1, 1}, {11, 3}, {12, 2}));
      EXPECT_TRUE(bar.is_transparent_at({1, 1}, {11, 3}, {5, 4}));
    }
  }
}

TEST_F(FixtureSkinTest, masked_pictures_let_the_destination_show_where_the_mask_is_black) {
  load(1);
  for (int bits : {32, 16}) {
    SCOPED_TRACE(bits);
    const skinner::Picture ok = picture(u"Ok");
    // At its own size the picture's masked corners show the black target as K.
    EXPECT_EQ(drawn(ok, {4, 4}, bits), (std::vector<std::string>{"KRRR", "RBRR", "RRRR", "RRRK"}));
    // The hit test follows the same mask: the corners are transparent, and the blue pixel at (1,
    // 1) is not.
    EXPECT_TRUE(ok.is_transparent_at({0, 0}, {4, 4}, {0, 0}));
    EXPECT_FALSE(ok.is_transparent_at({0, 0}, {4, 4}, {1, 1}));
    EXPECT_TRUE(ok.is_transparent_at({0, 0}, {4, 4}, {3, 3}));
    // A picture without a mask is opaque wherever it covers.
    EXPECT_FALSE(picture(u"Dot").is_transparent_at({0, 0}, {3, 3}, {1, 1}));
  }
}

TEST_F(FixtureSkinTest, single_pixel_edges_and_middles_are_painted_in_their_colour) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    load(scale);
    // At scale 2 each border pixel is doubled: the corners become 2 x 2 and each edge 2 pixels
    // thick. The target size is taken from the expected rows, 6 x 5 or 10 x 8.
    const std::vector<std::string> dot =
        scale == 1 ? std::vector<std::string>{"RGGGGR", "YBBBBM", "YBBBBM", "YBBBBM", "RCCCCR"}
                   : std::vector<std::string>{"RRGGGGGGRR", "RRGGGGGGRR", "YYBBBBBBMM", "YYBBBBBBMM",
                                              "YYBBBBBBMM", "YYBBBBBBMM", "RRCCCCCCRR", "RRCCCCCCRR"};
    const liba::Point size{static_cast<int>(dot[0].size()), static_cast<int>(dot.size())};
    for (int bits : {32, 16}) {
      EXPECT_EQ(drawn(picture(u"Dot"), size, bits), dot);
      // A middle whose mask pixel is black is left out.
      std::vector<std::string> hole = dot;
      // The hole picture draws the same pixels as dot, except that its middle lets the black
      // target through.
      for (std::string& row : hole) std::replace(row.begin(), row.end(), 'B', 'K');
      EXPECT_EQ(drawn(picture(u"Hole"), size, bits), hole);
    }
  }
}

TEST_F(FixtureSkinTest, borders_wider_than_the_destination_shrink_the_far_one_more) {
  load(1);
  const skinner::Picture wide = picture(u"Wide");
  // The borders need 8 + 6 = 14 pixels. At 10 wide, 4 must go, so each border loses 2, leaving
  // RGRGRG and BYBY. At 9, 5 must go: the left loses 2 and the right loses 3, leaving BYB. The
  // middle is gone in both cases.
  EXPECT_EQ(drawn(wide, {10, 1}), (std::vector<std::string>{"RGRGRGBYBY"}));
  EXPECT_EQ(drawn(wide, {9, 1}), (std::vector<std::string>{"RGRGRGBYB"}));
  // At the full 15 pixels both borders and the one-pixel K middle all show.
  EXPECT_EQ(drawn(wide, {15, 1}), (std::vector<std::string>{"RGRGRGRGKBYBYBY"}));
}

TEST_F(FixtureSkinTest, at_scale_2_a_prepared_picture_is_used_as_it_is_and_others_are_doubled) {
  load(2);
  for (int bits : {32, 16}) {
    SCOPED_TRACE(bits);
    // The ok picture is doubled pixel by pixel, and so is its mask: each transparent corner
    // becomes a 2 x 2 block of K.
    EXPECT_EQ(drawn(picture(u"Ok"), {8, 8}, bits),
              (std::vector<std::string>{"KKRRRRRR", "KKRRRRRR", "RRBBRRRR", "RRBBRRRR", "RRRRRRRR", "RRRRRRRR",
                                        "RRRRRRKK", "RRRRRRKK"}));
    // The prepared art, with its own mask.
    EXPECT_EQ(drawn(picture(u"Tile"), {4, 4}, bits), (std::vector<std::string>{"RBKB", "BRBR", "RBRB", "BRBR"}));
  }
  // The hit test follows the doubled mask: (1, 1) lies in the doubled corner, and (2, 2) is the
  // first opaque pixel.
  EXPECT_TRUE(picture(u"Ok").is_transparent_at({0, 0}, {8, 8}, {1, 1}));
  EXPECT_FALSE(picture(u"Ok").is_transparent_at({0, 0}, {8, 8}, {2, 2}));
  load(1);
  // Back at scale 1 the same key gives the plain 2 x 2 red art.
  EXPECT_EQ(drawn(picture(u"Tile"), {2, 2}), (std::vector<std::string>{"RR", "RR"}));
}

// dst + floor((src - dst) x a / 256) per channel, then, on a 16-bit target, cut to 565.
std::uint32_t quantised565(std::uint32_t rgb) {
  // Each channel keeps its top 5, 6 and 5 bits, and the low bits are refilled by repeating the top
  // ones, giving the value a 16-bit target is expected to read back. For example 0x7F red becomes
  // r = 15, then 15 << 3 | 15 >> 2 = 123, which is 0x7B.
  const unsigned r = (rgb >> 16) >> 3, g = ((rgb >> 8) & 0xFF) >> 2, b = (rgb & 0xFF) >> 3;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

TEST_F(FixtureSkinTest, alpha_pictures_are_blended_onto_the_destination) {
  load(1);
  const skinner::Picture glow = picture(u"Glow");
  ASSERT_TRUE(glow.rep()->has_alpha());
  // Red at alpha 0, 128 and 255 over green.
  const std::vector<std::uint32_t> expected = {kGreen, 0x7F7F00, 0xFE0000};
  for (int bits : {32, 16}) {
    SCOPED_TRACE(bits);
    Target target(5, 3, bits);
    target.fill(kGreen);
    skinner::Canvas canvas(target.dc(), {0, 0}, {5, 3});
    glow.draw(canvas, {1, 1}, {3, 1});
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(target.at(1 + x, 1), bits == 32 ? expected[x] : quantised565(expected[x])) << x;
    // The pixels left of, right of and above the picture stay green.
    EXPECT_EQ(target.at(0, 1), kGreen);
    EXPECT_EQ(target.at(4, 1), kGreen);
    EXPECT_EQ(target.at(2, 0), kGreen);
    // Alpha pictures have no mask: they hit everywhere they cover.
    EXPECT_FALSE(glow.is_transparent_at({1, 1}, {3, 1}, {1, 1}));
  }
}

// Drawing skips what the canvas's clip hides (parts of a nine-part picture, the blended area
// of an alpha picture): inside the clip every pixel is what an unclipped drawing gives.
TEST_F(FixtureSkinTest, a_clipped_drawing_changes_only_the_clip_and_equals_the_whole_drawing_there) {
  // The clips are left, top, right, bottom. They cut the picture's middle, its left edge, its
  // bottom-right corner and a one-row strip.
  const RECT clips[] = {{2, 1, 5, 3}, {0, 0, 1, 9}, {4, 4, 9, 9}, {1, 3, 8, 4}};
  for (int scale : {1, 2}) {
    load(scale);
    for (const char16_t* name : {u"Glow", u"Dot", u"Hole", u"Ok", u"Stretched", u"Tiled", u"Wide"})
      for (int bits : {32, 16})
        for (const RECT& clip : clips) {
          SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(bits) + " " + std::to_string(clip.left) + "," +
                       std::to_string(clip.top) + " " +
                       std::string(name, name + std::char_traits<char16_t>::length(name)));
          const skinner::Picture drawn_picture = picture(name);
          // Both targets get the same fill and the same drawing; only the clip differs.
          Target whole(9, 9, bits), clipped(9, 9, bits);
          whole.fill(kGreen);
          clipped.fill(kGreen);
          {
            skinner::Canvas canvas(whole.dc(), {0, 0}, {9, 9});
            drawn_picture.draw(canvas, {1, 1}, {7, 6});
          }
          {
            skinner::Canvas canvas(clipped.dc(), {0, 0}, {9, 9});
            // RECT holds right and bottom edges, but push_clip takes a position and a size.
            canvas.push_clip({clip.left, clip.top}, {clip.right - clip.left, clip.bottom - clip.top});
            drawn_picture.draw(canvas, {1, 1}, {7, 6});
          }
          for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x) {
              // The right and bottom edges are exclusive, as in RECT.
              const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
              // Outside the clip, each pixel must keep the green fill.
              EXPECT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : kGreen) << x << "," << y;
            }
        }
  }
}

// An alpha picture's rendering is kept per geometry and size: each drawing shows its own.
TEST_F(FixtureSkinTest, an_alpha_picture_drawn_at_ever_other_sizes_and_modes_shows_each_one) {
  load(1);
  skinner::Picture tiled = picture(u"Glow");
  // The copy gets its own middle mode, and tiled keeps tiling. The mode therefore belongs to the
  // handle rather than to the shared rep.
  skinner::Picture stretched = tiled;
  stretched.set_middle_mode(skinner::kMiddleStretch);
  // Red at alpha 0, 128 and 255 over green.
  const std::uint32_t blended[] = {kGreen, 0x7F7F00, 0xFE0000};
  // A second round draws every size and mode again, so a rendering kept from one size or mode must
  // not appear in a drawing of another.
  for (int round = 0; round < 2; ++round)
    for (int width = 1; width <= 6; ++width)
      for (const skinner::Picture* drawn_picture : {&tiled, &stretched}) {
        const bool stretch = drawn_picture == &stretched;
        SCOPED_TRACE(std::to_string(width) + (stretch ? " stretched" : " tiled"));
        Target target(width, 1, 32);
        target.fill(kGreen);
        skinner::Canvas canvas(target.dc(), {0, 0}, {width, 1});
        drawn_picture->draw(canvas, {0, 0}, {width, 1});
        // Tiled repeats the three pixels as x % 3. Stretched maps x to x x 3 / width: at width 6
        // that is 0, 0, 1, 1, 2, 2; at width 1 only alpha 0, so the pixel stays green.
        for (int x = 0; x < width; ++x) EXPECT_EQ(target.at(x, 0), blended[stretch ? x * 3 / width : x % 3]) << x;
      }
}

TEST_F(FixtureSkinTest, text_is_drawn_in_the_skin_font_and_colour_within_its_rectangle) {
  load(1);
  const skinner::Font title = holder_->get_font(u"FormMain", u"btnOk", u"Font", {});
  ASSERT_EQ(title.gdi_font() != nullptr, true);
  struct Case {
    int horizontal;
    int vertical;
    int left;  // of the first box
    int top;
  };
  // The test face at 12 points: 16 pixels high, ascent 12; each character a 7 x 12 box on an
  // advance of 8. The rectangle is (2, 2) to (42, 22).
  const std::vector<Case> cases = {
      {skinner::horizontal::LEFT, skinner::vertical::TOP, 2, 2},
      {skinner::horizontal::CENTER, skinner::vertical::CENTER, 14, 4},
      {skinner::horizontal::RIGHT, skinner::vertical::BOTTOM, 26, 6},
  };
  for (int bits : {32, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(bits) + " " + std::to_string(c.horizontal));
      Target target(44, 24, bits);
      target.fill(kBlack);
      skinner::Canvas canvas(target.dc(), {0, 0}, {44, 24});
      title.draw_text(canvas, {0xFF, 0, 0, 0xFF}, u"Ab", {2, 2}, {40, 20}, c.horizontal, c.vertical);
      int red = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 44; ++x) {
          // The second box starts one advance, 8 pixels, after the first.
          const bool in_box =
              y >= c.top && y < c.top + 12 && ((x >= c.left && x < c.left + 7) || (x >= c.left + 8 && x < c.left + 15));
          EXPECT_EQ(target.at(x, y), in_box ? kRed : kBlack) << x << "," << y;
          red += target.at(x, y) == kRed;
        }
      // There are two boxes of 7 x 12, so 168 red pixels in all.
      EXPECT_EQ(red, 2 * 7 * 12);
      // The canvas's text colour and background mode are back as they were.
      EXPECT_EQ(SetTextColor(target.dc(), 0), RGB(0, 0, 0));
      EXPECT_EQ(SetBkMode(target.dc(), OPAQUE), OPAQUE);
    }
  }
}

}  // namespace
