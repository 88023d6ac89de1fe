/*
 * Parses a skin source's XML text with libxml2 into a SkinSource and stops at the first problem by
 * throwing a RefusalError that carries the file name, a line and a reason. SourceReader::read sets
 * up a parser context, records the first libxml2 error through collect_xml_error, rejects any
 * DOCTYPE, and then hands the root element to a Reader. Reader walks the <skin> children twice.
 * The first pass reads the size, font, picture and preview declarations, and the second reads
 * forms and kinds, so that font and picture references can be resolved against tables that are
 * already filled. Element wraps one node and provides attribute whitelisting, required and
 * optional lookups, and child iteration that refuses stray text. Art is read relative to the
 * folder, and each art path that is read is appended to inputs.
 */
#include "tools/skin-compiler/SourceReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>

#include "tools/skin-compiler/Refusal.h"
#include "tools/skin-compiler/Utf16.h"

namespace skin_compiler {
namespace {

// read_sizes refuses the 33rd <size>, counted across every <sizes> element in the source.
constexpr std::size_t kMaximumSizes = 32;
// read_pictures refuses the 257th picture, so the largest index stored in Property::picture_index
// is 255.
constexpr std::size_t kMaximumPictures = 256;  // the picture index is 8 bits
// Counted in UTF-16 units after conversion, so a kind of 32 ASCII characters gives 32 units and is
// refused.
constexpr std::size_t kHeaderTextUnits = 31;   // a 32-unit field needs its zero unit
// Clock skins get this kind when the attribute is absent, and read_root refuses any other kind for
// them.
constexpr char kClockKind[] = "Bellwick_2";

// The first error libxml2 reports while parsing.
struct XmlFailure {
  // Set by the first error that is kept, so every later error is ignored and the message names the
  // earliest one.
  bool seen = false;
  // Stays 0 when libxml2 reported no error, and the refusal then has no line.
  int line = 0;
  std::string message;
};

// Installed as the parser's structured error handler. user_data is treated as the parser context,
// and the XmlFailure is reached through the context's _private pointer, which read sets up before
// parsing.
void collect_xml_error(void* user_data, xmlErrorPtr error) {
  auto* context = static_cast<xmlParserCtxtPtr>(user_data);
  auto* failure = static_cast<XmlFailure*>(context->_private);
  // Warnings, whose level is below XML_ERR_ERROR, are skipped, and so is everything after the
  // first kept error.
  if (failure->seen || error == nullptr || error->level < XML_ERR_ERROR) return;
  failure->seen = true;
  failure->line = error->line;
  failure->message = error->message != nullptr ? error->message : "unknown error";
  // Trailing line ends and blanks are trimmed from libxml2's message so that it fits inside a
  // one-line refusal.
  while (!failure->message.empty() && (failure->message.back() == '\n' || failure->message.back() == ' '))
    failure->message.pop_back();
}

// One element of the source with the refusal helpers every reader step uses.
class Element final {
 public:
  // Keeps only a pointer to the file name, so that string must outlive the Element; here it is the
  // SourceReader's file_.
  Element(xmlNodePtr node, const std::string& file) : node_(node), file_(&file) {}

  std::string name() const { return reinterpret_cast<const char*>(node_->name); }
  // The document is parsed with XML_PARSE_BIG_LINES, so line numbers above 65535 are reported as
  // well.
  int line() const { return static_cast<int>(xmlGetLineNo(node_)); }

  // Every refusal in the reader goes through this, so each message carries the line of the element
  // that caused it.
  [[noreturn]] void refuse(const std::string& reason) const { throw RefusalError({*file_, line(), reason}); }

  // Acts as a whitelist, and an empty list means the element may carry no attributes at all. A
  // namespaced attribute is always refused, even when its local name is listed, and the message
  // shows its prefix, for example "xml:lang".
  void allow_only(std::initializer_list<std::string_view> names) const {
    for (xmlAttrPtr attribute = node_->properties; attribute != nullptr; attribute = attribute->next) {
      std::string name = reinterpret_cast<const char*>(attribute->name);
      if (attribute->ns != nullptr && attribute->ns->prefix != nullptr)
        name = reinterpret_cast<const char*>(attribute->ns->prefix) + (":" + name);
      if (attribute->ns != nullptr || std::find(names.begin(), names.end(), name) == names.end())
        refuse("<" + this->name() + ">: unknown attribute " + in_quotes(name));
    }
  }

  // xmlGetNoNsProp ignores namespaced attributes. The libxml2 buffer is copied and then freed. An
  // absent attribute gives nullopt, while a present but empty one gives "".
  std::optional<std::string> attribute(const char* name) const {
    xmlChar* value = xmlGetNoNsProp(node_, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return std::nullopt;
    std::string result(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return result;
  }

  // Refuses only when the attribute is absent; an empty value passes, and callers that need a
  // non-empty value check it themselves.
  std::string required(const char* name) const {
    std::optional<std::string> value = attribute(name);
    if (!value) refuse("<" + this->name() + "> needs the attribute " + in_quotes(name));
    return *value;
  }

  // The child elements; comments are skipped, text other than white space is refused.
  std::vector<Element> children() const {
    // Holds only element nodes, in document order.
    std::vector<Element> result;
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next) {
      switch (child->type) {
        case XML_ELEMENT_NODE:
          result.emplace_back(child, *file_);
          break;
        // Whitespace-only text is just layout between elements. Any other character is refused at
        // the line of the text node.
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: {
          std::string_view text = child->content != nullptr ? reinterpret_cast<const char*>(child->content) : "";
          if (text.find_first_not_of(" \t\r\n") != std::string_view::npos)
            Element(child, *file_).refuse("unexpected text in <" + name() + ">");
          break;
        }
        // refuse never returns, so this case cannot fall through into default.
        case XML_ENTITY_REF_NODE:
          Element(child, *file_).refuse("entity references are not supported");
        // Comments, processing instructions and other node types are skipped silently.
        default:
          break;
      }
    }
    return result;
  }

 private:
  xmlNodePtr node_;
  const std::string* file_;
};

// Decimal digits with an optional '-'; a number too large for 64 bits reads as the 64-bit
// limit of its sign, so that the caller's range check names it.
std::optional<std::int64_t> parse_integer(std::string_view text) {
  // The sign is removed only to check that the rest is digits, so "+5", " 5", "" and "-" all give
  // nullopt; from_chars then reads the '-' itself.
  std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For example, "99999999999999999999" becomes INT64_MAX, which then fails any range check and is
  // reported with the original text.
  if (error == std::errc::result_out_of_range)
    return text.starts_with('-') ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads a required attribute and accepts it only within low..high inclusive. For example, font
// size "0" with low 1 is refused as "size 0 is outside 1..2147483647", with the what prefix in
// front.
std::int64_t integer_attribute(const Element& element, const char* name, std::int64_t low, std::int64_t high,
                               const std::string& what) {
  std::string text = element.required(name);
  std::optional<std::int64_t> value = parse_integer(text);
  if (!value) element.refuse(what + ": " + name + " " + in_quotes(text) + " is not an integer");
  if (*value < low || *value > high)
    element.refuse(what + ": " + name + " " + text + " is outside " + std::to_string(low) + ".." +
                   std::to_string(high));
  return *value;
}

// An absent attribute or "0" gives false and "1" gives true. Anything else, such as "true" or "",
// is refused; refuse never returns, so control never runs off the end.
bool flag_attribute(const Element& element, const char* name, const std::string& what) {
  std::optional<std::string> text = element.attribute(name);
  if (!text || *text == "0") return false;
  if (*text == "1") return true;
  element.refuse(what + ": " + name + " must be 0 or 1, not " + in_quotes(*text));
}

// Four integers from 0 to 65535 (the picture geometry's range) separated by blanks.
std::array<std::int64_t, 4> four_numbers(const Element& element, const std::string& text, const char* name,
                                         const std::string& what) {
  // Splits the text on blanks and parses each token. It refuses a token that is not an integer, is
  // negative, or is above 65535, and it refuses a fifth token. Fewer than four tokens, as in "0 0
  // 16", are refused after the loop.
  std::array<std::int64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t position = 0;
  for (;;) {
    position = text.find_first_not_of(" \t\r\n", position);
    if (position == std::string::npos) break;
    std::size_t end = text.find_first_of(" \t\r\n", position);
    std::optional<std::int64_t> value = parse_integer(text.substr(position, end - position));
    if (!value || *value < 0 || *value > 0xFFFF || count == 4)
      element.refuse(what + ": " + name + " " + in_quotes(text) + " must be four integers from 0 to 65535");
    numbers[count++] = *value;
    // npos means the last token ran to the end of the text.
    if (end == std::string::npos) break;
    position = end;
  }
  if (count != 4) element.refuse(what + ": " + name + " " + in_quotes(text) + " must be four integers from 0 to 65535");
  return numbers;
}

// Accepts only "#RRGGBB" or "#RRGGBBAA", and six digits give an alpha of 255. The loop runs i =
// 0..2 for 7 characters and 0..3 for 9. Each pair is read in base 16, so "#FF8000" becomes {255,
// 128, 0, 255}.
std::optional<std::array<std::uint8_t, 4>> parse_colour(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
  for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data() + 1 + i * 2, text.data() + 3 + i * 2, value, 16);
    // The end check refuses a pair whose second character is not a hex digit, such as "#F.8000".
    if (error != std::errc() || end != text.data() + 3 + i * 2) return std::nullopt;
    rgba[i] = static_cast<std::uint8_t>(value);
  }
  return rgba;
}

// Tells a font index such as "2" from a font id. An empty string counts as not all digits.
bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Picture names become file and archive member names ("N.bmp", "bin/N.bmp").
bool valid_picture_name(std::string_view name) {
  // Characters below 0x20 or from 0x7F up are refused, which also excludes every non-ASCII UTF-8
  // byte.
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c >= 0x20 && c < 0x7F && std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos;
  });
}

// The only values read_class accepts for the class attribute of a <control> or <kind>.
constexpr std::string_view kControlClasses[] = {"Frame",    "Panel",    "Button",        "CheckBox",     "MultiState",
                                                "Picture",  "Edit",     "ScrollView",    "ScrollBar",    "Grid",
                                                "List",     "Tab",      "TabPage",       "DateTime",     "Track",
                                                "DropDown", "FileList", "DateTimeLabel", "CalendarPanel"};
// The only classes accepted for <auto> elements. On clock skins, only Auto.Button is accepted.
constexpr std::string_view kAutoClasses[] = {"Auto.Button", "Auto.Frame", "Auto.Picture", "Auto.Panel"};

// Fills the SkinSource it is given, in place. It holds references to the file name, the folder and
// the skin, so all three must outlive it.
class Reader final {
 public:
  Reader(const std::string& file, const std::filesystem::path& folder, SkinSource& skin)
      : file_(file), folder_(folder), skin_(skin) {}

  void read_root(const Element& root) {
    if (root.name() != "skin") root.refuse("the root element must be <skin>, not <" + root.name() + ">");
    root.allow_only({"engine", "kind", "devices"});
    skin_.line = root.line();
    // An absent engine means settings, and any value other than the two names is refused.
    std::string engine = root.attribute("engine").value_or("settings");
    if (engine == "clock") {
      skin_.engine = Engine::clock;
    } else if (engine != "settings") {
      root.refuse("engine " + in_quotes(engine) + " is neither \"settings\" nor \"clock\"");
    }
    // The default kind depends on the engine, so the engine must be set first. A settings skin
    // without a kind gets "".
    skin_.kind = root.attribute("kind").value_or(skin_.engine == Engine::clock ? kClockKind : "");
    if (skin_.engine == Engine::clock && skin_.kind != kClockKind)
      root.refuse("a clock skin's kind must be \"Bellwick_2\", not " + in_quotes(skin_.kind) +
                  " (the settings program lists no other)");
    skin_.devices = root.attribute("devices").value_or("");
    // Both header texts are measured in UTF-16 units against the 31-unit limit.
    for (auto [field, text] : {std::pair{"kind", &skin_.kind}, std::pair{"devices", &skin_.devices}})
      if (utf8_to_utf16(*text).size() > kHeaderTextUnits)
        root.refuse(std::string(field) + " " + in_quotes(*text) + " is longer than 31 UTF-16 units");

    // Taken once, so stray text anywhere among the children is refused before any child is read.
    std::vector<Element> children = root.children();
    // Declarations first, wherever they stand, so that any property can refer to them.
    for (const Element& child : children) {
      std::string name = child.name();
      if (name == "sizes") {
        read_sizes(child);
      } else if (name == "fonts") {
        read_fonts(child);
      } else if (name == "pictures") {
        read_pictures(child);
      } else if (name == "preview") {
        read_preview(child);
      } else if (name != "form" && name != "kind") {
        child.refuse("unknown element <" + name + "> in <skin>");
      }
    }
    // Forms and kinds go into separate lists, and each list keeps its document order.
    for (const Element& child : children) {
      if (child.name() == "form") read_form(child);
      if (child.name() == "kind") read_kind(child);
    }
  }

 private:
  // Several <sizes> elements are allowed; they append to one list and share the 32-entry cap.
  // Width, height and dpi may take any int32 value, including negative ones, and third stays 0
  // when dpi is absent.
  void read_sizes(const Element& sizes) {
    sizes.allow_only({});
    for (const Element& size : sizes.children()) {
      if (size.name() != "size") size.refuse("unknown element <" + size.name() + "> in <sizes>");
      size.allow_only({"width", "height", "dpi"});
      if (skin_.sizes.size() == kMaximumSizes) size.refuse("more than 32 size entries");
      constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
      constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
      SizeEntry entry;
      entry.width = static_cast<std::int32_t>(integer_attribute(size, "width", low, high, "size"));
      entry.height = static_cast<std::int32_t>(integer_attribute(size, "height", low, high, "size"));
      if (size.attribute("dpi"))
        entry.third = static_cast<std::int32_t>(integer_attribute(size, "dpi", low, high, "size"));
      skin_.sizes.push_back(entry);
    }
  }

  // A font's table index is its position among all declared fonts in document order. Font
  // references store that index.
  void read_fonts(const Element& fonts) {
    fonts.allow_only({});
    for (const Element& font : fonts.children()) {
      if (font.name() != "font") font.refuse("unknown element <" + font.name() + "> in <fonts>");
      font.allow_only({"id", "size", "bold", "italic", "underline", "face"});
      FontDeclaration declaration;
      declaration.line = font.line();
      declaration.id = font.attribute("id").value_or("");
      // An unnamed font is named in messages by its 1-based position, for example "font 3".
      std::string what = declaration.id.empty() ? "font " + std::to_string(skin_.fonts.size() + 1)
                                                : "font " + in_quotes(declaration.id);
      // An id of "12" would be read as an index by read_font_reference, so it is refused. An
      // absent id gives "", which passes. Duplicate ids are not checked here, and a lookup takes
      // the first match.
      if (all_digits(declaration.id))
        font.refuse(what + ": a font id must not be a number (numbers are table indexes)");
      if (font.attribute("size"))
        declaration.size = static_cast<std::int32_t>(
            integer_attribute(font, "size", 1, std::numeric_limits<std::int32_t>::max(), what));
      declaration.bold = flag_attribute(font, "bold", what);
      declaration.italic = flag_attribute(font, "italic", what);
      declaration.underline = flag_attribute(font, "underline", what);
      // An absent face keeps the default from FontDeclaration.
      declaration.face = font.attribute("face").value_or(declaration.face);
      // The engine reads the face as the rest of the description after the blanks.
      if (declaration.face.empty() || declaration.face.find_first_of(" \t\r\n") == 0 ||
          declaration.face.find_first_of("\r\n") != std::string::npos)
        font.refuse(what + ": the face must be a name that starts with no blank and holds no line end");
      skin_.fonts.push_back(std::move(declaration));
    }
  }

  // The count cap is checked before the art is read, so a 257th picture is refused without
  // touching its file. Duplicate names are not checked here, and references take the first match.
  void read_pictures(const Element& pictures) {
    pictures.allow_only({});
    for (const Element& picture : pictures.children()) {
      if (picture.name() != "picture") picture.refuse("unknown element <" + picture.name() + "> in <pictures>");
      picture.allow_only({"name", "file", "double"});
      PictureDeclaration declaration;
      declaration.line = picture.line();
      declaration.name = picture.required("name");
      std::string what = "picture " + in_quotes(declaration.name);
      if (!valid_picture_name(declaration.name))
        picture.refuse(what + ": a picture name must be printable ASCII without / \\ : * ? \" < > | and outer blanks");
      if (skin_.pictures.size() == kMaximumPictures)
        picture.refuse("more than 256 pictures (the picture index is 8 bits)");
      declaration.art = read_art(picture, picture.required("file"), what);
      // The double-size art must be exactly twice as large in both directions; for example, 20 x
      // 10 art needs 40 x 20.
      if (std::optional<std::string> file_x2 = picture.attribute("double")) {
        if (skin_.engine == Engine::clock)
          picture.refuse(what + ": clock skins take no prepared double-size art (the clock doubles every pixel)");
        RgbaImage art_x2 = read_art(picture, *file_x2, what);
        if (art_x2.width != declaration.art.width * 2 || art_x2.height != declaration.art.height * 2)
          picture.refuse(what + ": the double-size art is " + dimensions(art_x2) + ", not twice " +
                         dimensions(declaration.art));
        declaration.art_x2 = std::move(art_x2);
      }
      skin_.pictures.push_back(std::move(declaration));
    }
  }

  // Allowed only on clock skins and only once.
  void read_preview(const Element& preview) {
    preview.allow_only({"file"});
    if (skin_.engine != Engine::clock) preview.refuse("only clock skins have a preview");
    if (skin_.preview) preview.refuse("a second <preview>");
    skin_.preview = read_art(preview, preview.required("file"), "preview");
  }

  // The path is relative to the source folder. It is appended to inputs only after a successful
  // read, because a failed read throws first.
  RgbaImage read_art(const Element& element, const std::string& file, const std::string& what) {
    std::filesystem::path path = folder_ / file;
    RgbaImage art;
    std::string error;
    if (!read_png(path, art, error)) element.refuse(what + ": cannot read " + in_quotes(file) + ": " + error);
    skin_.inputs.push_back(path);
    return art;
  }

  static std::string dimensions(const RgbaImage& art) {
    return std::to_string(art.width) + " x " + std::to_string(art.height);
  }

  // The name must be present and non-empty, and the record's line is the element's line.
  Record start_record(const Element& element) {
    Record record;
    record.line = element.line();
    record.name = element.required("name");
    record.name16 = utf8_to_utf16(record.name);
    if (record.name.empty()) element.refuse("<" + element.name() + "> needs a name that is not empty");
    return record;
  }

  // The class is optional. An unknown class is refused with a message that lists every known
  // class.
  void read_class(const Element& element, Record& record, const std::string& what) {
    std::optional<std::string> control_class = element.attribute("class");
    if (!control_class) return;
    if (std::find(std::begin(kControlClasses), std::end(kControlClasses), *control_class) ==
        std::end(kControlClasses)) {
      std::string known;
      for (std::string_view name : kControlClasses) known += (known.empty() ? "" : ", ") + std::string(name);
      element.refuse(what + ": unknown class " + in_quotes(*control_class) + " (known: " + known + ")");
    }
    record.control_class = *control_class;
  }

  // Property children fill the form's own record. <control> and <auto> children fill its lists,
  // and anything else is refused.
  void read_form(const Element& element) {
    element.allow_only({"name", "variant-of"});
    Form form;
    form.record = start_record(element);
    std::string what = "form " + in_quotes(form.record.name);
    if (std::optional<std::string> base = element.attribute("variant-of")) {
      // Must be a strictly shorter, non-empty prefix of the form's name. With name "MainWide",
      // "Main" passes, while "Main" on a form named "Main" is refused.
      if (base->empty() || base->size() >= form.record.name.size() || !form.record.name.starts_with(*base))
        element.refuse(what + ": variant-of " + in_quotes(*base) + " is not a shorter beginning of its name");
      form.variant_of = *base;
    }
    for (const Element& child : element.children()) {
      std::string name = child.name();
      // Properties are tried first. read_property returns false only for element names it does not
      // handle.
      if (read_property(child, form.record, what)) continue;
      if (name == "control") {
        child.allow_only({"name", "class"});
        Record control = start_record(child);
        std::string control_what = "control " + in_quotes(control.name);
        read_class(child, control, control_what);
        read_properties(child, control, control_what);
        form.controls.push_back(std::move(control));
      } else if (name == "auto") {
        child.allow_only({"name", "class"});
        AutoControl automatic;
        automatic.line = child.line();
        automatic.name = child.required("name");
        automatic.name16 = utf8_to_utf16(automatic.name);
        automatic.class_name = child.required("class");
        automatic.class_name16 = utf8_to_utf16(automatic.class_name);
        std::string auto_what = what + ": automatic control " + in_quotes(automatic.name);
        if (std::find(std::begin(kAutoClasses), std::end(kAutoClasses), automatic.class_name) == std::end(kAutoClasses))
          child.refuse(auto_what + ": class " + in_quotes(automatic.class_name) +
                       " is none of Auto.Button, Auto.Frame, Auto.Picture, Auto.Panel");
        // A clock skin refuses every automatic class except Auto.Button.
        if (skin_.engine == Engine::clock && automatic.class_name != "Auto.Button")
          child.refuse(auto_what + ": the clock makes automatic controls of class Auto.Button only");
        form.auto_controls.push_back(std::move(automatic));
      } else {
        child.refuse("unknown element <" + name + "> in " + what);
      }
    }
    skin_.forms.push_back(std::move(form));
  }

  // Read like a control, but it stands at the top level and goes to skin_.kinds.
  void read_kind(const Element& element) {
    element.allow_only({"name", "class"});
    Record kind = start_record(element);
    std::string what = "kind " + in_quotes(kind.name);
    read_class(element, kind, what);
    read_properties(element, kind, what);
    skin_.kinds.push_back(std::move(kind));
  }

  // Unlike a form, a control or kind may hold only property elements.
  void read_properties(const Element& element, Record& record, const std::string& what) {
    for (const Element& child : element.children())
      if (!read_property(child, record, what)) child.refuse("unknown element <" + child.name() + "> in " + what);
  }

  // False when the element is no property.
  bool read_property(const Element& element, Record& record, const std::string& owner) {
    std::string kind = element.name();
    Property property;
    property.line = element.line();
    // Whitelists the attributes, sets the type, requires a non-empty name and returns the message
    // prefix that later refusals use.
    auto start = [&](PropertyType type, std::initializer_list<std::string_view> attributes) {
      element.allow_only(attributes);
      property.type = type;
      property.name = element.required("name");
      if (property.name.empty()) element.refuse(owner + ": a property needs a name that is not empty");
      property.name16 = utf8_to_utf16(property.name);
      return owner + ": " + kind + " " + in_quotes(property.name);
    };
    if (kind == "integer") {
      std::string what = start(PropertyType::integer, {"name", "value"});
      // The full int32 range; the cast cannot narrow because integer_attribute has already checked
      // the range.
      property.integer = static_cast<std::int32_t>(integer_attribute(
          element, "value", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), what));
    } else if (kind == "point") {
      std::string what = start(PropertyType::point, {"name", "x", "y"});
      // Each coordinate is range-checked as int16, matching Property::x and Property::y.
      constexpr std::int64_t low = std::numeric_limits<std::int16_t>::min();
      constexpr std::int64_t high = std::numeric_limits<std::int16_t>::max();
      property.x = static_cast<std::int16_t>(integer_attribute(element, "x", low, high, what));
      property.y = static_cast<std::int16_t>(integer_attribute(element, "y", low, high, what));
    } else if (kind == "string") {
      start(PropertyType::string, {"name", "value"});
      // The value must be present but may be empty.
      property.text = element.required("value");
      property.text16 = utf8_to_utf16(property.text);
    } else if (kind == "colour") {
      std::string what = start(PropertyType::colour, {"name", "value"});
      read_colour(element, element.required("value"), property, what);
    } else if (kind == "picture") {
      std::string what = start(PropertyType::picture, {"name", "ref", "rect", "insets", "middle"});
      read_picture_reference(element, element.required("ref"), property, what);
    } else if (kind == "font") {
      std::string what = start(PropertyType::font, {"name", "ref"});
      read_font_reference(element, element.required("ref"), property, what);
    } else if (kind == "look") {
      // A look can add up to three properties, so it pushes them itself and skips the push below.
      read_look(element, record, owner);
      return true;
    } else {
      // Lets the caller decide whether the element is something else or must be refused.
      return false;
    }
    record.properties.push_back(std::move(property));
    return true;
  }

  // One name, up to three entries: the picture, font and colour that a button state reads
  // under the same key.
  void read_look(const Element& element, Record& record, const std::string& owner) {
    // Each entry is a copy of base and shares its name and line. They are pushed in the order
    // picture, font, colour.
    element.allow_only({"name", "picture", "rect", "insets", "middle", "font", "colour"});
    Property base;
    base.line = element.line();
    base.name = element.required("name");
    if (base.name.empty()) element.refuse(owner + ": a property needs a name that is not empty");
    base.name16 = utf8_to_utf16(base.name);
    std::string what = owner + ": look " + in_quotes(base.name);
    std::optional<std::string> picture = element.attribute("picture");
    std::optional<std::string> font = element.attribute("font");
    std::optional<std::string> colour = element.attribute("colour");
    if (!picture && !font && !colour) element.refuse(what + ": a look needs a picture, a font or a colour");
    // Picture geometry attributes without a picture would be silently dropped, so they are refused
    // instead.
    if (!picture && (element.attribute("rect") || element.attribute("insets") || element.attribute("middle")))
      element.refuse(what + ": rect, insets and middle belong to a picture");
    if (picture) {
      Property property = base;
      property.type = PropertyType::picture;
      read_picture_reference(element, *picture, property, what);
      record.properties.push_back(std::move(property));
    }
    if (font) {
      Property property = base;
      property.type = PropertyType::font;
      read_font_reference(element, *font, property, what);
      record.properties.push_back(std::move(property));
    }
    if (colour) {
      Property property = base;
      property.type = PropertyType::colour;
      read_colour(element, *colour, property, what);
      record.properties.push_back(std::move(property));
    }
  }

  void read_colour(const Element& element, const std::string& text, Property& property, const std::string& what) {
    std::optional<std::array<std::uint8_t, 4>> rgba = parse_colour(text);
    if (!rgba) element.refuse(what + ": colour " + in_quotes(text) + " is neither #RRGGBB nor #RRGGBBAA");
    property.rgba = *rgba;
  }

  // A digit-only reference is an index into the font table. Because declarations are read in the
  // first pass, this covers every font in the source. With 3 fonts, "2" is accepted and "3" is
  // refused. An oversized digit string parses as INT64_MAX and is refused in the same way.
  void read_font_reference(const Element& element, const std::string& reference, Property& property,
                           const std::string& what) {
    if (all_digits(reference)) {
      std::optional<std::int64_t> index = parse_integer(reference);
      if (!index || *index >= static_cast<std::int64_t>(skin_.fonts.size()))
        element.refuse(what + ": font index " + reference + " is outside the font table (" +
                       std::to_string(skin_.fonts.size()) + " fonts)");
      property.integer = static_cast<std::int32_t>(*index);
      return;
    }
    for (std::size_t i = 0; i < skin_.fonts.size(); ++i) {
      // An empty reference never matches, so an unnamed font can be reached only by its index.
      if (!reference.empty() && skin_.fonts[i].id == reference) {
        property.integer = static_cast<std::int32_t>(i);
        return;
      }
    }
    element.refuse(what + ": unknown font " + in_quotes(reference));
  }

  void read_picture_reference(const Element& element, const std::string& reference, Property& property,
                              const std::string& what) {
    auto found = std::find_if(skin_.pictures.begin(), skin_.pictures.end(),
                              [&](const PictureDeclaration& picture) { return picture.name == reference; });
    if (found == skin_.pictures.end()) element.refuse(what + ": unknown picture " + in_quotes(reference));
    const RgbaImage& art = found->art;
    // The index is the picture's position in skin_.pictures, which the 256-picture cap keeps
    // within 8 bits.
    property.picture_index = static_cast<std::uint8_t>(found - skin_.pictures.begin());

    // rect is x y width height and defaults to the whole picture. insets are left top right bottom
    // and default to zero.
    std::array<std::int64_t, 4> rect{0, 0, art.width, art.height};
    if (std::optional<std::string> text = element.attribute("rect")) rect = four_numbers(element, *text, "rect", what);
    std::array<std::int64_t, 4> insets{};
    if (std::optional<std::string> text = element.attribute("insets"))
      insets = four_numbers(element, *text, "insets", what);
    std::int64_t x0 = rect[0], y0 = rect[1], x3 = rect[0] + rect[2], y3 = rect[1] + rect[3];
    // For 30 x 20 art with insets "4 4 4 4", x is 0 4 26 30 and y is 0 4 16 20.
    std::int64_t x1 = x0 + insets[0], y1 = y0 + insets[1], x2 = x3 - insets[2], y2 = y3 - insets[3];
    auto inside = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t size) {
      return 0 <= a && a <= b && b <= c && c <= d && d <= size;
    };
    // The four edges must be in non-decreasing order and lie within the art. Insets wider than the
    // rect make x1 > x2 and are refused.
    if (!inside(x0, x1, x2, x3, art.width) || !inside(y0, y1, y2, y3, art.height))
      element.refuse(what + ": geometry x " + std::to_string(x0) + " " + std::to_string(x1) + " " + std::to_string(x2) +
                     " " + std::to_string(x3) + ", y " + std::to_string(y0) + " " + std::to_string(y1) + " " +
                     std::to_string(y2) + " " + std::to_string(y3) + " lies outside picture " + in_quotes(found->name) +
                     " (" + dimensions(art) + ")");
    property.geometry = {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), static_cast<std::uint16_t>(x1),
                         static_cast<std::uint16_t>(y1), static_cast<std::uint16_t>(x2), static_cast<std::uint16_t>(y2),
                         static_cast<std::uint16_t>(x3), static_cast<std::uint16_t>(y3)};
    // An absent middle means tile, which is stored as 0; stretch is stored as 1.
    std::string middle = element.attribute("middle").value_or("tile");
    if (middle != "tile" && middle != "stretch")
      element.refuse(what + ": middle " + in_quotes(middle) + " is neither \"tile\" nor \"stretch\"");
    property.middle_mode = middle == "stretch" ? 1 : 0;
  }

  const std::string& file_;
  const std::filesystem::path& folder_;
  SkinSource& skin_;
};

}  // namespace

// The file name is used in every refusal message. The folder is the base for every art path.
SourceReader::SourceReader(std::string file, std::filesystem::path folder)
    : file_(std::move(file)), folder_(std::move(folder)) {}

SkinSource SourceReader::read(std::string_view xml) {
  SkinSource skin;
  skin.file = file_;
  XmlFailure failure;
  // The unique_ptr frees the context on every path, including the refusals thrown below.
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
  if (!context) throw RefusalError({file_, 0, "out of memory"});
  // The error callback finds the XmlFailure through this pointer, so it must be set before parsing
  // starts.
  context->_private = &failure;
  context->sax->serror = collect_xml_error;
  // No network, no external DTD, no entity substitution: the source is data, never a fetch.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      xmlCtxtReadMemory(context.get(), xml.data(), static_cast<int>(xml.size()), file_.c_str(), nullptr,
                        XML_PARSE_NONET | XML_PARSE_BIG_LINES),
      xmlFreeDoc);
  // Refused when no document was built, when an error was recorded, or when libxml2 marks the text
  // as not well-formed. Without a recorded error, the line is 0 and the reason is "no document".
  if (!document || failure.seen || !context->wellFormed)
    throw RefusalError(
        {file_, failure.line, "not well-formed XML: " + (failure.seen ? failure.message : "no document")});
  // Entity declarations would let a small source expand into a large one; skins need none.
  if (document->intSubset != nullptr) {
    std::string_view before = xml.substr(0, xml.find("<!DOCTYPE"));
    throw RefusalError({file_, static_cast<int>(std::count(before.begin(), before.end(), '\n')) + 1,
                        "a skin source takes no DOCTYPE"});
  }
  xmlNodePtr root = xmlDocGetRootElement(document.get());
  // Refused when libxml2 returns no root element.
  if (root == nullptr) throw RefusalError({file_, 0, "the source holds no <skin> element"});
  // The Reader and Element borrow this SourceReader's file_ and folder_. The skin is filled in
  // place and returned only if no refusal was thrown.
  Reader(file_, folder_, skin).read_root(Element(root, file_));
  return skin;
}

}  // namespace skin_compiler
