// The skin store: the form variant that fits, the control and kind caches, the four
// reports with their exact texts, and skins that are unusable (missing, damaged, lacking a
// picture), which end the program at their first query.
#include <gtest/gtest.h>

#include "skin/PropertiesImpl.h"
#include "skin/core/tests/HandLaidSkins.h"
#include "skin/tests/SkinTestSupport.h"

namespace {

using skin_test::Bytes;
using skin_test::Device;
using skin_test::fatal_line;
using skin_test::literally;

// Tests for skinner::PropertiesImpl, the store that loads a skin file from a simulated Device and
// answers form, control, kind, string, integer and font queries. Each test writes a skin to the
// device, either compiled from XML or laid out byte by byte, then builds a store from the path, a
// screen size of 240 x 320 and a work area. Then it checks the store's answers, its counters, its
// logs or its reports. Fatal reports are checked with EXPECT_EXIT: exit code 3 and the exact fatal
// line. A store that loads an unusable skin does not stop until the first query.
constexpr char16_t kPath[] = u"\\Skins\\test.skin";
// The same path as narrow text, for building the expected report lines.
constexpr char kPathText[] = "\\Skins\\test.skin";

// Wraps form elements in a skin element; the sizes element is always present, empty unless sizes
// are given.
std::string forms_skin(const std::string& forms, const std::string& sizes = "") {
  return "<skin><sizes>" + sizes + "</sizes>" + forms + "</skin>";
}

// Main, MainBig and MainWide all answer requests for Main; Other does not.
const std::string kMainForms = R"(
  <form name="Main"><point name="Size" x="240" y="268"/></form>
  <form name="MainBig" variant-of="Main"><point name="Size" x="240" y="300"/></form>
  <form name="MainWide" variant-of="Main"><point name="Size" x="320" y="240"/></form>
  <form name="Other"/>)";

// A variant fits when its Size is no wider and no higher than the work area. Here Main is 240 x
// 268 and MainBig is 240 x 300, so on 240 x 294 only Main fits, while 240 x 300 also admits the
// higher MainBig. On 320 x 240 only MainWide fits, since Main's 268 is higher than 240.
TEST(PropertiesImplTest, the_widest_then_highest_fitting_variant_is_chosen) {
  struct Case {
    const char* name;
    std::string profile;
    std::string forms;
    std::string sizes;
    liba::Point work_area;
    std::u16string request;
    // When empty, select_form must fail and no record name is checked.
    std::u16string chosen;  // empty: none
  };
  const std::vector<Case> cases = {
      {"Main on 240 x 294", "", kMainForms, "", {240, 294}, u"Main", u"Main"},
      {"MainBig once it fits", "", kMainForms, "", {240, 300}, u"Main", u"MainBig"},
      {"MainWide on a wide area", "", kMainForms, "", {320, 240}, u"Main", u"MainWide"},
      {"a prefix of no form", "", kMainForms, "", {240, 294}, u"Mains", u""},
      {"nothing fits", "", kMainForms, "", {200, 200}, u"Main", u""},
      {"an empty request", "", kMainForms, "", {240, 294}, u"", u""},
      {"Fullscreen measures against the full screen",
       "",
       R"(<form name="Main"><point name="Size" x="240" y="268"/></form>
          <form name="MainFull" variant-of="Main"><point name="Size" x="240" y="320"/>
            <integer name="Fullscreen" value="1"/></form>)",
       "",
       {240, 294},
       u"Main",
       u"MainFull"},
      {"Devices without P never fit a Pocket PC",
       "",
       R"(<form name="Main"><point name="Size" x="240" y="268"/></form>
          <form name="MainPhone" variant-of="Main"><point name="Size" x="240" y="280"/>
            <string name="Devices" value="S"/></form>)",
       "",
       {240, 294},
       u"Main",
       u"Main"},
      {"Devices with S fit a Smartphone",
       "platform = SmartPhone",
       R"(<form name="Main"><point name="Size" x="240" y="268"/></form>
          <form name="MainPhone" variant-of="Main"><point name="Size" x="240" y="280"/>
            <string name="Devices" value="S"/></form>)",
       "",
       {240, 294},
       u"Main",
       u"MainPhone"},
      {"a sizeless form when no sized one fits",
       "",
       R"(<form name="Main"/><form name="MainBig" variant-of="Main"><point name="Size" x="240" y="300"/></form>)",
       "",
       {240, 294},
       u"Main",
       u"Main"},
      {"a sized form that fits beats a sizeless one",
       "",
       R"(<form name="Main"/><form name="MainBig" variant-of="Main"><point name="Size" x="240" y="200"/></form>)",
       "",
       {240, 294},
       u"Main",
       u"MainBig"},
      {"sizes are scaled by the skin scale",
       "",
       R"(<form name="Main"><point name="Size" x="120" y="100"/></form>
          <form name="MainBig" variant-of="Main"><point name="Size" x="120" y="134"/></form>)",
       R"(<size width="120" height="160"/>)",
       {240, 268},
       u"Main",
       u"MainBig"},
  };
  // Each case gets its own device and skin, so no choice or cache carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(c.profile);
    skin_test::install_skin(device, "\\Skins\\test.skin", forms_skin(c.forms, c.sizes));
    // The arguments are the skin path, the full screen size and the work area a form must fit.
    skinner::PropertiesImpl store(kPath, {240, 320}, c.work_area);
    ASSERT_TRUE(store.usable());
    // select_form returns only whether some variant of the request fits.
    EXPECT_EQ(store.select_form(c.request), !c.chosen.empty());
    if (!c.chosen.empty()) {
      // Asking for the base name gives the record of the chosen variant, and record_name shows
      // which one it is.
      EXPECT_EQ(store.block().record_name(store.find_form_record(c.request)), c.chosen);
    }
  }
}

// Lines for forms that answer the request start with '+' and show Size, Devices and the device
// check; Other, which answers nothing, shows only '-' and its name.
TEST(PropertiesImplTest, the_form_choice_report_lists_every_form_in_pre_order) {
  Device device;
  skin_test::install_skin(device, "\\Skins\\test.skin", forms_skin(kMainForms));
  skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
  ASSERT_TRUE(store.select_form(u"Main"));
  // The compiler's tree: MainWide at the root, MainBig with Main on its left, then Other.
  EXPECT_EQ(store.form_choice_report(),
            u"+MainWide Size=320 240 Devices= good_for_device\n"
            u"+MainBig Size=240 300 Devices= good_for_device\n"
            u"+Main Size=240 268 Devices= good_for_device\n"
            u"-Other\n");
}

// MainB, Main and MainA all measure 240 x 268 and fit, and MainC's 300 is too wide. So the tie
// goes to MainA, the last of the equals in pre-order.
TEST(PropertiesImplTest, between_equal_sizes_the_later_form_in_pre_order_wins) {
  Device device;
  // Pre-order MainB, Main, MainA, MainC; name order would put MainB last of the three equals.
  const hand_laid::Layout layout = hand_laid::equal_sizes_layout({240, 268}, {240, 268}, {240, 268}, {300, 300});
  // The hand-laid bytes fix the tree order, which the compiler would otherwise choose.
  device.write("\\Skins\\test.skin", layout.bytes());
  skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
  ASSERT_TRUE(store.usable());
  ASSERT_TRUE(store.select_form(u"Main"));
  // kMainA is MainA's record offset in the hand-laid layout.
  EXPECT_EQ(store.find_form_record(u"Main").offset, hand_laid::equal_sizes::kMainA);
  EXPECT_EQ(store.form_choice_report(),
            u"+MainB Size=240 268 Devices= good_for_device\n"
            u"+Main Size=240 268 Devices= good_for_device\n"
            u"+MainA Size=240 268 Devices= good_for_device\n"
            u"+MainC Size=300 300 Devices= good_for_device\n"
            u"-Other\n");
}

// btnOk exists in both forms and as a kind with a different Text each time, so a cache entry kept
// past a change of form or kind gives a wrong letter.
const std::string kCacheSkin = R"(<skin>
  <form name="FormA"><control name="btnOk"><string name="Text" value="A"/></control></form>
  <form name="FormB"><control name="btnOk"><string name="Text" value="B"/></control>
    <control name="btnNo"><string name="Text" value="No"/></control></form>
  <kind name="btnOk"><string name="Text" value="K"/></kind>
</skin>)";

// The queries alternate between forms, between form and kind, and between controls of one form, so
// each cache must be refreshed on every change.
TEST(PropertiesImplTest, the_one_entry_caches_follow_the_form_control_and_kind_asked) {
  Device device;
  skin_test::install_skin(device, "\\Skins\\test.skin", kCacheSkin);
  skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
  // The result of find_string is dereferenced without a check, so each pair asked must have a Text
  // string.
  auto text = [&](std::u16string_view form, std::u16string_view name) {
    return *store.find_string(store.find_record(form, name), u"Text");
  };
  EXPECT_EQ(text(u"FormA", u"btnOk"), u"A");
  EXPECT_EQ(text(u"FormB", u"btnOk"), u"B");
  // An empty form name makes find_record look up a kind instead of a form control.
  EXPECT_EQ(text(u"", u"btnOk"), u"K");
  EXPECT_EQ(text(u"FormB", u"btnOk"), u"B");
  EXPECT_EQ(text(u"FormB", u"btnNo"), u"No");
  EXPECT_EQ(text(u"FormA", u"btnOk"), u"A");
  EXPECT_EQ(text(u"", u"btnOk"), u"K");

  // A repeated query is answered from the caches without a comparison.
  const skinner::RecordRef record = store.find_record(u"FormA", u"btnOk");
  const std::uint64_t comparisons = store.counters().comparisons;
  const std::uint64_t queries = store.counters().queries;
  EXPECT_EQ(store.find_record(u"FormA", u"btnOk"), record);
  EXPECT_EQ(store.counters().comparisons, comparisons);
  // A cached answer still counts as a query.
  EXPECT_EQ(store.counters().queries, queries + 1);
  store.reset_counters();
  EXPECT_EQ(store.counters().queries, 0u);
}

// An empty kind name gives an empty record without a fatal report, and a property query on that
// empty record gives no value either.
TEST(PropertiesImplTest, an_empty_kind_name_gives_no_record_and_no_report) {
  Device device;
  skin_test::install_skin(device, "\\Skins\\test.skin", kCacheSkin);
  skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
  EXPECT_FALSE(store.find_record(u"", u""));
  EXPECT_FALSE(store.find_integer(store.find_record(u"", u""), u"Text"));
}

// FastDeathTests is kept alive for the whole test, around every EXPECT_EXIT.
TEST(PropertiesImplTest, each_missing_record_ends_the_program_with_its_report) {
  Device device;
  skin_test::FastDeathTests fast;
  skin_test::install_skin(device, "\\Skins\\test.skin", kCacheSkin);
  skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
  const std::string path = kPathText;
  EXPECT_EXIT(store.find_record(u"", u"KindX"), ::testing::ExitedWithCode(3),
              literally(fatal_line("report_no_form", "Skin file {" + path + "} has no kind {KindX}")));
  EXPECT_EXIT(
      store.find_record(u"FormA", u"btnNo"), ::testing::ExitedWithCode(3),
      literally(fatal_line("report_no_control", "Skin file {" + path + "} form {FormA} has no control {btnNo}")));
  // Neither form answers FormC, so both are listed with '-', in tree order FormB before FormA.
  EXPECT_EXIT(store.find_form_record(u"FormC"), ::testing::ExitedWithCode(3),
              literally(fatal_line("report_no_form", "Skin file {" + path +
                                                         "} has no form {FormC} for workarea_size=240 294. list of all "
                                                         "forms:\n-FormB\n-FormA\n")));
  // A form that exists but fits nowhere is reported with the list of the choice.
  skin_test::install_skin(device, "\\Skins\\small.skin", forms_skin(kMainForms));
  // On a 200 x 200 work area no Main variant fits, so the report lists the whole choice with
  // sizes.
  skinner::PropertiesImpl main_forms(u"\\Skins\\small.skin", {240, 320}, {200, 200});
  EXPECT_EXIT(
      main_forms.find_form_record(u"Main"), ::testing::ExitedWithCode(3),
      literally(fatal_line("report_no_form",
                           "Skin file {\\Skins\\small.skin} has no form {Main} for workarea_size=200 200. list "
                           "of all forms:\n+MainWide Size=320 240 Devices= good_for_device\n+MainBig Size=240 "
                           "300 Devices= good_for_device\n+Main Size=240 268 Devices= good_for_device\n-Other\n")));
  // A control of a form that fits nowhere is reported as a missing control.
  EXPECT_EXIT(
      main_forms.find_record(u"Main", u"btnOk"), ::testing::ExitedWithCode(3),
      literally(fatal_line("report_no_control", "Skin file {\\Skins\\small.skin} form {Main} has no control {btnOk}")));
}

// The exact fatal line for any unusable skin, whatever made it unusable.
const std::string kNoSkinLine = fatal_line(
    "report_no_skin", std::string("Skin file {") + kPathText + "} was invalid, but no check_version performed");

// The skin is compiled with two pictures. Then the bitmap file of ok is removed from the compiled
// files, so the picture table still names ok but its image is absent.
TEST(PropertiesImplTest, a_missing_picture_makes_the_skin_unusable_and_logs_its_name) {
  Device device;
  skin_test::FastDeathTests fast;
  const skin_test::fs::path art = device.host("\\Art");
  skin_test::write_png(art / "ok.png", 4, 4, [](int, int) { return skin_test::rgba(0xFF0000); });
  skin_test::write_png(art / "bg.png", 4, 4, [](int, int) { return skin_test::rgba(0x00FF00); });
  skin_compiler::CompiledSkin skin = skin_test::compile(R"(<skin>
      <pictures><picture name="bg" file="bg.png"/><picture name="ok" file="ok.png"/></pictures>
      <form name="FormA"/></skin>)",
                                                        art);
  std::erase_if(skin.files, [](const skin_compiler::NamedFile& file) { return file.name == "ok.bmp"; });
  device.write("\\Skins\\test.skin", skin_test::archive_of(skin));
  // Logging is turned on before construction, because the failed picture is logged in the
  // constructor.
  device.set_log(true);
  skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
  // The constructor does not end the program; it only marks the store unusable.
  EXPECT_FALSE(store.usable());
  EXPECT_NE(device.log_text().find("PropertiesImpl::PropertiesImpl picture failed to load {ok}\n"), std::string::npos)
      << device.log_text();
  EXPECT_EXIT(store.find_form_record(u"FormA"), ::testing::ExitedWithCode(3), literally(kNoSkinLine));
}

TEST(PropertiesImplTest, an_unreadable_or_damaged_skin_ends_the_program_at_its_first_query) {
  Device device;
  skin_test::FastDeathTests fast;
  using namespace hand_laid;
  struct Case {
    const char* name;
    Bytes file;
  };
  // Applies the change to the hand-laid layout, then keeps only the first keep bytes, which is the
  // whole layout by default.
  auto unit_order_with = [](const std::function<void(Layout&)>& change, std::size_t keep = unit_order::kSize) {
    Layout layout = unit_order_layout();
    change(layout);
    return Bytes(layout.bytes().begin(), layout.bytes().begin() + static_cast<long>(keep));
  };
  auto two_forms_with = [](const std::function<void(Layout&)>& change) {
    Layout layout = two_forms_layout();
    change(layout);
    return layout.bytes();
  };
  const std::vector<Case> cases = {
      {"539 bytes", unit_order_with([](Layout&) {}, 539)},
      {"truncated inside its last entry", unit_order_with([](Layout&) {}, unit_order::kSize - 2)},
      {"a foreign file", Bytes(2000, 'x')},
      {"a record offset past the end", unit_order_with([](Layout& l) { l.u32(unit_order::kMain, 0x7FFFFFF0); })},
      {"a cyclic kind tree", unit_order_with([](Layout& l) { l.u32(unit_order::kZed + 4, unit_order::kMainbig); })},
      {"an unterminated name", unit_order_with([](Layout& l) {
         // The last two bytes become 'x', so the name stored there has no terminator. The entry at
         // 0x410 is made to point at it.
         l.u16(unit_order::kSize - 2, u'x').u16(0x410, static_cast<std::uint16_t>(unit_order::kSize - 2));
       })},
      {"a picture index past the table", two_forms_with([](Layout& l) { l.u8(0x4B4 + 18, 7); })},
      {"a font index past the table", two_forms_with([](Layout& l) { l.i32(0x4D0 + 4, 3); })},
  };
  // One device is reused, and each case overwrites the same skin path before a new store is built.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.write("\\Skins\\test.skin", c.file);
    skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
    EXPECT_FALSE(store.usable());
    // Every damaged file ends at its first query with the same report_no_skin line.
    EXPECT_EXIT(store.find_record(u"", u"Main"), ::testing::ExitedWithCode(3), literally(kNoSkinLine));
  }
  // A path with no file behind it also yields an unusable store, not an exit at construction.
  skinner::PropertiesImpl missing(u"\\Skins\\none.skin", {240, 320}, {240, 294});
  EXPECT_EXIT(missing.find_form_record(u"Main"), ::testing::ExitedWithCode(3),
              literally(fatal_line("report_no_skin",
                                   "Skin file {\\Skins\\none.skin} was invalid, but no check_version performed")));
  // A default-built store has scale 1 and an empty path, which shows as {} in its report.
  skinner::PropertiesImpl empty;
  EXPECT_EQ(empty.scale(), 1);
  EXPECT_EXIT(empty.find_record(u"Form", u"c"), ::testing::ExitedWithCode(3),
              literally(fatal_line("report_no_skin", "Skin file {} was invalid, but no check_version performed")));
}

// The hand-laid skin's font "9 1 0 0 Courier New", or a text that does not parse, which
// gives the default font.
TEST(PropertiesImplTest, a_font_description_that_does_not_parse_gives_the_default_font) {
  // The hand-laid skin's single font text is replaced in each case; is_default says whether the
  // result must equal a default-built Font.
  struct Case {
    const char* name;
    std::u16string description;
    bool is_default;
  };
  const std::vector<Case> cases = {
      {"all five fields", u"9 1 0 0 Courier New", false},
      {"too few fields", u"12 1", true},
      {"no numbers", u"Tahoma", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    hand_laid::Layout layout = hand_laid::two_forms_layout();
    // Writes the case's description over the font text at that offset in the hand-laid layout.
    layout.text(0x326, c.description);
    device.write("\\Skins\\test.skin", layout.bytes());
    // The picture "bg" of the name list, as a loose file beside the skin.
    skin_test::write_png(device.host("\\Skins\\bg.png"), 10, 10, [](int, int) { return skin_test::rgba(0xFF0000); });
    skinner::PropertiesImpl store(kPath, {240, 320}, {240, 294});
    ASSERT_TRUE(store.usable());
    // A font text that does not parse still gives one entry in the font table, not an empty table.
    ASSERT_EQ(store.fonts().size(), 1u);
    EXPECT_EQ(store.fonts()[0].gdi_font() == skinner::Font().gdi_font(), c.is_default);
    // btnOk's Font is font index 0 in every case, whether or not that font parsed.
    EXPECT_EQ(*store.find_font(store.find_record(u"FormA", u"btnOk"), u"Font"), 0);
  }
}

// A work area of 0 x 0 is replaced by the device's own work area, which here is 240 x 268, not the
// 240 x 320 screen.
TEST(PropertiesImplTest, loading_logs_the_entry_sizes_and_the_work_area_defaults_to_the_device) {
  Device device;
  device.set_log(true);
  skin_test::install_skin(device, "\\Skins\\test.skin", forms_skin(kMainForms));
  skinner::PropertiesImpl store(kPath, {240, 320}, {0, 0});
  EXPECT_EQ(store.work_area_size(), (liba::Point{240, 268}));
  // The log gives each node type's sizeof followed by its Size constant, and every pair shown here
  // is equal.
  EXPECT_NE(device.log_text().find("sizeof(IntegerNode)=8\nIntegerNode::Size=8\nsizeof(PointNode)=6\nPointNode::Size="
                                   "6\nsizeof(ColorNode)=6\nColorNode::Size=6\nsizeof(StringNode)=4\nStringNode::Size="
                                   "4\nsizeof(PictureNode)=20\nPictureNode::Size=20\n"),
            std::string::npos)
      << device.log_text();
}

}  // namespace
