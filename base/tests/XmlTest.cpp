/*
 * Tests the XML document layer against files on a temporary device. It builds trees with
 * XmlDocument::create and XmlNode, saves them, and loads them back from UTF-8 or UTF-16 bytes;
 * every failure gives null nodes or false. Device paths use backslashes, ignore case, and map onto
 * a Test folder the fixture reads and writes directly on the host. Save works through temporaries
 * named after the target plus the writer's process id, start time and a serial. A later save of
 * the same target removes those whose writer has ended. Child processes stand in for concurrent or
 * killed writers.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Xml.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/ProcessIdentity.h"
#include "platform/kernel/Temporaries.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using os::XmlDocument;
using os::XmlNode;

// Prefixes the byte-order mark for the chosen order, then writes each UTF-16 unit high byte first
// for big-endian and low byte first otherwise: 'A' (0x0041) gives 00 41 or 41 00.
std::string utf16_bytes(std::u16string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char high = static_cast<char>(c >> 8);
    const char low = static_cast<char>(c & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

// Lowers the largest file this process may write, so a save fails part way through the
// way a full disk makes it fail.
class FileSizeLimit final {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // SIGXFSZ is ignored so that going past the limit makes the write fail with an error instead
    // of ending the process; the previous limit and handler are kept for the destructor.
    previous_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    // Only the soft limit is lowered, so the destructor can raise it back without privilege.
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_{};
  sighandler_t previous_handler_ = SIG_DFL;
};

class XmlTest : public ::testing::Test {
 protected:
  // The device has no Test folder until it is made; the device path \Test\name maps into it.
  void SetUp() override { std::filesystem::create_directories(folder()); }

  std::filesystem::path folder() const { return device_.fs() / "Test"; }

  void write_file(const std::string& name, const std::string& bytes) const {
    // Binary mode writes the bytes unchanged, byte-order marks and NULs included.
    std::ofstream(folder() / name, std::ios::binary) << bytes;
  }

  std::string read_file(const std::string& name) const {
    std::ifstream in(folder() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) names.push_back(entry.path().filename());
    // Sorted so comparisons against expected lists don't depend on directory order; the full
    // listing also shows that no temporary was left.
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::testing::TempDevice device_;
};

TEST_F(XmlTest, saved_attributes_load_back_exactly) {
  // Markup characters, non-ASCII text, edge blanks, tab and line breaks, and an already-escaped
  // sequence must all survive escaping; the empty value must load as present and empty.
  const std::u16string values[] = {
      u"amp & lt < gt > quote \" apostrophe '",
      u"Будильник: Привет",
      u"   leading blanks and trailing ones  ",
      u"tab\tline\ncarriage\rend",
      u"&amp; stays literal",
      u"",
  };
  XmlNode document = XmlDocument::create();
  XmlNode alarm = document.add_child(u"Alarms").add_child(u"Alarm");
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Names run v0 to v5, one char16_t digit per index, which works only for fewer than ten
    // values.
    alarm.set_attribute(u"v" + std::u16string(1, static_cast<char16_t>(u'0' + i)), values[i]);
  }
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\doc.xml"));

  const std::string bytes = read_file("doc.xml");
  // rfind from 0 checks that the declaration opens the file.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("Будильник"), std::string::npos) << "non-ASCII text is written as UTF-8: " << bytes;

  // The device's file names ignore case.
  const XmlNode loaded = XmlDocument::load(u"\\TEST\\Doc.XML");
  ASSERT_FALSE(loaded.is_null());
  const XmlNode loaded_alarm = loaded.find_child(u"Alarms").find_child(u"Alarm");
  for (std::size_t i = 0; i < std::size(values); ++i) {
    std::u16string value = u"unset";
    EXPECT_TRUE(loaded_alarm.attribute(u"v" + std::u16string(1, static_cast<char16_t>(u'0' + i)), value)) << i;
    EXPECT_EQ(value, values[i]) << i;
  }
}

TEST_F(XmlTest, utf8_and_utf16_files_load) {
  const std::u16string body = u"<Root a=\"Привет\"><Child/></Root>";
  const std::u16string declared = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body;
  const std::string utf8_body = "<Root a=\"Привет\"><Child/></Root>";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", utf8_body},
      {"UTF-8 with declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + utf8_body},
      {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + utf8_body},
      {"UTF-16LE with byte-order mark", utf16_bytes(body, false)},
      {"UTF-16LE with byte-order mark and declaration", utf16_bytes(declared, false)},
      {"UTF-16BE with byte-order mark", utf16_bytes(body, true)},
  };
  // Each case overwrites the same file; a declaration, a UTF-8 mark and both UTF-16 byte orders
  // must all give the same tree.
  for (const Case& c : cases) {
    write_file("encoded.xml", c.bytes);
    const XmlNode root = XmlDocument::load(u"\\Test\\encoded.xml").find_child(u"Root");
    std::u16string value;
    EXPECT_TRUE(root.attribute(u"a", value)) << c.what;
    EXPECT_EQ(value, u"Привет") << c.what;
    EXPECT_EQ(root.child_count(), 1) << c.what;
  }
}

TEST_F(XmlTest, missing_or_malformed_files_load_as_null) {
  // Ten entity levels, each referencing the one before ten times: l9 stands for 10^9 copies of
  // l0's 30 characters, and such a file must load as null.
  std::string bomb = "<!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
  for (int level = 1; level < 10; ++level) {
    bomb += "<!ENTITY l" + std::to_string(level) + " \"";
    for (int copy = 0; copy < 10; ++copy) bomb += "&l" + std::to_string(level - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><a>&l9;</a>";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"unclosed element", "<Alarms>"},
      {"mismatched end tag", "<Alarms></Alarm>"},
      {"plain text", "alarms"},
      {"two root elements", "<Next/><Unviewed/>"},
      {"repeated attribute", "<Alarms a=\"1\" a=\"2\"/>"},
      {"unescaped ampersand", "<Alarms a=\"x & y\"/>"},
      {"nested entities that expand a billion times", bomb},
  };
  // A missing file and a missing folder both give a null node, not an error.
  EXPECT_TRUE(XmlDocument::load(u"\\Test\\missing.xml").is_null());
  EXPECT_TRUE(XmlDocument::load(u"\\Missing folder\\missing.xml").is_null());
  for (const Case& c : cases) {
    write_file("bad.xml", c.bytes);
    EXPECT_TRUE(XmlDocument::load(u"\\Test\\bad.xml").is_null()) << c.what;
  }
}

TEST_F(XmlTest, entity_references_are_not_expanded) {
  // Neither the internal nor the external entity is replaced: v keeps its reference verbatim, and
  // the body holds one text node.
  write_file("entity.xml",
             "<!DOCTYPE a [<!ENTITY e \"expanded\"><!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
             "<a v=\"&e;\" w=\"&lt;&#65;\">&x;</a>");
  // The document type names the root element but is not a child that find_child sees.
  const XmlNode document = XmlDocument::load(u"\\Test\\entity.xml");
  EXPECT_EQ(document.child_count(), 1);
  const XmlNode root = document.find_child(u"a");
  ASSERT_EQ(root.child_count(), 1);
  std::u16string value;
  EXPECT_TRUE(root.attribute(u"v", value));
  EXPECT_EQ(value, u"&e;");
  // Predefined entities and character references are plain text.
  EXPECT_TRUE(root.attribute(u"w", value));
  EXPECT_EQ(value, u"<A");
  // The body's reference stays a leaf text node with no children.
  EXPECT_EQ(root.child_at(0).child_count(), 0);
}

TEST_F(XmlTest, find_child_matches_the_name_exactly) {
  write_file("case.xml", "<Alarms><alarm id=\"lower\"/><Alarm id=\"exact\"/></Alarms>");
  const XmlNode document = XmlDocument::load(u"\\Test\\case.xml");
  // find_child on the document is exact too: lower-case alarms finds nothing.
  EXPECT_TRUE(document.find_child(u"alarms").is_null());
  const XmlNode alarms = document.find_child(u"Alarms");
  ASSERT_FALSE(alarms.is_null());
  struct Case {
    const char16_t* name;
    const char16_t* id;  // null: not found
  };
  // child() compares the whole name, case included: a trailing blank, a prefix and the empty name
  // all fail, and the lower-case name finds only the lower-case element.
  const Case cases[] = {{u"Alarm", u"exact"}, {u"alarm", u"lower"}, {u"ALARM", nullptr},
                        {u"Alarm ", nullptr}, {u"Alar", nullptr},   {u"", nullptr}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const XmlNode found = alarms.child(c.name);
    std::u16string id;
    EXPECT_EQ(found.is_null(), c.id == nullptr) << "case " << i;
    if (c.id != nullptr) {
      EXPECT_TRUE(found.attribute(u"id", id));
      EXPECT_EQ(id, c.id);
    }
  }
}

TEST_F(XmlTest, a_missing_attribute_leaves_the_text_as_it_was) {
  XmlNode document = XmlDocument::create();
  XmlNode element = document.add_child(u"Properties");
  // An empty value is still present; setting time again replaces its value.
  element.set_attribute(u"subject", u"");
  element.set_attribute(u"time", u"7 30");
  element.set_attribute(u"time", u"8 15");

  std::u16string text = u"default";
  EXPECT_FALSE(element.attribute(u"note", text));
  // Attribute names match with case, and the document node has no attributes.
  EXPECT_FALSE(element.attribute(u"Time", text));
  EXPECT_FALSE(document.attribute(u"time", text));
  EXPECT_EQ(text, u"default");

  EXPECT_TRUE(element.attribute(u"subject", text));
  EXPECT_EQ(text, u"");
  EXPECT_TRUE(element.attribute(u"time", text));
  EXPECT_EQ(text, u"8 15");
}

TEST_F(XmlTest, null_and_text_nodes_answer_with_empty_results) {
  write_file("text.xml", "<a>some text</a>");
  // child_at(0) of <a> is its text node, named #text.
  const XmlNode text = XmlDocument::load(u"\\Test\\text.xml").find_child(u"a").child_at(0);
  ASSERT_EQ(text.name(), u"#text");
  struct Case {
    const char* what;
    XmlNode node;
  };
  const Case cases[] = {{"null node", XmlNode()}, {"text node", text}};
  for (const Case& c : cases) {
    std::u16string value = u"kept";
    // Writes to null and text nodes are ignored, and save refuses them without creating out.xml,
    // as the final file list shows.
    c.node.set_attribute(u"a", u"b");
    EXPECT_FALSE(c.node.attribute(u"a", value)) << c.what;
    EXPECT_EQ(value, u"kept") << c.what;
    EXPECT_EQ(c.node.child_count(), 0) << c.what;
    EXPECT_TRUE(c.node.find_child(u"a").is_null()) << c.what;
    EXPECT_TRUE(c.node.child_at(0).is_null()) << c.what;
    EXPECT_TRUE(c.node.add_child(u"a").is_null()) << c.what;
    EXPECT_FALSE(XmlDocument::save(c.node, u"\\Test\\out.xml")) << c.what;
  }
  EXPECT_EQ(XmlNode().name(), u"");
  EXPECT_TRUE(XmlNode().is_null());
  EXPECT_EQ(files(), (std::vector<std::string>{"text.xml"}));
}

TEST_F(XmlTest, add_child_creates_the_root_then_appends_last) {
  XmlNode document = XmlDocument::create();
  ASSERT_FALSE(document.is_null());
  // A fresh document is a non-element node with no children until add_child makes the root.
  EXPECT_EQ(document.name(), u"#document");
  EXPECT_EQ(document.child_count(), 0);

  XmlNode root = document.add_child(u"Alarms");
  ASSERT_FALSE(root.is_null());
  EXPECT_EQ(root.name(), u"Alarms");
  EXPECT_EQ(document.child_count(), 1);
  EXPECT_EQ(document.child_at(0).name(), u"Alarms");

  for (const char16_t* name : {u"First", u"Second", u"Third"}) root.add_child(name);
  // The device's DOM refuses a second top-level element: such a file would not load.
  EXPECT_TRUE(document.add_child(u"Unviewed").is_null());
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\order.xml"));

  const XmlNode loaded = XmlDocument::load(u"\\Test\\order.xml");
  ASSERT_FALSE(loaded.is_null());
  EXPECT_EQ(loaded.child_count(), 1);
  // A loaded document keeps the same one-root rule.
  EXPECT_TRUE(loaded.add_child(u"Unviewed").is_null());
  const XmlNode alarms = loaded.find_child(u"Alarms");
  // A loaded tree can still grow; the new child goes after the three saved ones.
  alarms.add_child(u"Fourth");
  const char16_t* expected[] = {u"First", u"Second", u"Third", u"Fourth"};
  ASSERT_EQ(alarms.child_count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(alarms.child_at(i).name(), expected[i]) << i;
  EXPECT_TRUE(alarms.child_at(4).is_null());
  // Indices out of range, negative included, give null.
  EXPECT_TRUE(alarms.child_at(-1).is_null());
}

TEST_F(XmlTest, unusable_names_and_characters_never_make_a_file_unreadable) {
  XmlNode document = XmlDocument::create();
  XmlNode root = document.add_child(u"Settings");
  const std::u16string bad_names[] = {u"", u"two words", u"1st", u"<x>", u"a=b", std::u16string(u"a\0b", 3)};
  // Empty, spaced, digit-first, markup, equals-sign and embedded-NUL names are refused: add_child
  // returns null and set_attribute adds nothing, so the saved file parses and Settings has no
  // children.
  for (const std::u16string& name : bad_names) {
    EXPECT_TRUE(root.add_child(name).is_null()) << name.size();
    root.set_attribute(name, u"value");
  }
  // Characters XML cannot hold become U+FFFD; the rest of the text stays.
  root.set_attribute(u"subject", std::u16string(u"a\x01"
                                                u"b\0c\xFFFF"
                                                u"d",
                                                7));
  root.set_attribute(u"emoji", u"\U0001F600 and a lone \xD800 surrogate");
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\odd.xml"));

  const XmlNode loaded = XmlDocument::load(u"\\Test\\odd.xml").find_child(u"Settings");
  ASSERT_FALSE(loaded.is_null());
  EXPECT_EQ(loaded.child_count(), 0);
  std::u16string value;
  EXPECT_TRUE(loaded.attribute(u"subject", value));
  EXPECT_EQ(value,
            u"a\xFFFD"
            u"b\xFFFD"
            u"c\xFFFD"
            u"d");
  EXPECT_TRUE(loaded.attribute(u"emoji", value));
  EXPECT_EQ(value, u"\U0001F600 and a lone \xFFFD surrogate");
}

TEST_F(XmlTest, an_indented_file_counts_only_its_elements) {
  // Blank text between elements is dropped on load, so only elements count: three under Alarms,
  // two in the first Alarm, and none in the second despite its CR LF. Text with other characters
  // stays as a #text child.
  write_file("indented.xml",
             "<?xml version=\"1.0\"?>\n"
             "<Alarms>\n"
             "  <Alarm>\n"
             "    <Properties time=\"7 30\"/>\n"
             "    <Events/>\n"
             "  </Alarm>\n"
             "\t<Alarm>\r\n  </Alarm>\n"
             "  <Note> text kept </Note>\n"
             "</Alarms>\n");
  const XmlNode alarms = XmlDocument::load(u"\\Test\\indented.xml").find_child(u"Alarms");
  ASSERT_EQ(alarms.child_count(), 3);
  EXPECT_EQ(alarms.child_at(0).name(), u"Alarm");
  EXPECT_EQ(alarms.child_at(1).name(), u"Alarm");
  EXPECT_EQ(alarms.child_at(2).name(), u"Note");
  EXPECT_EQ(alarms.child_at(0).child_count(), 2);
  EXPECT_EQ(alarms.child_at(0).child_at(1).name(), u"Events");
  EXPECT_EQ(alarms.child_at(1).child_count(), 0);
  ASSERT_EQ(alarms.child_at(2).child_count(), 1);
  EXPECT_EQ(alarms.child_at(2).child_at(0).name(), u"#text");
}

TEST_F(XmlTest, siblings_walk_every_node_and_only_elements_are_elements) {
  write_file("mixed.xml", "<Exeptions><A/><!-- note --><?mark x?>text<B/></Exeptions>");
  const XmlNode list = XmlDocument::load(u"\\Test\\mixed.xml").find_child(u"Exeptions");
  std::vector<std::pair<std::u16string, bool>> seen;
  // next_sibling walks every node kind: comment, processing instruction and text appear, but only
  // A and B are elements.
  for (XmlNode node = list.child_at(0); !node.is_null(); node = node.next_sibling())
    seen.emplace_back(node.name(), node.is_element());
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], std::make_pair(std::u16string(u"A"), true));
  EXPECT_FALSE(seen[1].second);  // comment
  EXPECT_FALSE(seen[2].second);  // processing instruction
  EXPECT_EQ(seen[3], std::make_pair(std::u16string(u"#text"), false));
  EXPECT_EQ(seen[4], std::make_pair(std::u16string(u"B"), true));
  EXPECT_TRUE(XmlNode().next_sibling().is_null());
  EXPECT_FALSE(XmlNode().is_element());
  // The document node itself is not an element.
  EXPECT_FALSE(XmlDocument::create().is_element());
}

TEST_F(XmlTest, a_node_keeps_its_document_alive) {
  // Declared outside the scope so it outlives the document handle it came from.
  XmlNode element;
  {
    XmlNode document = XmlDocument::create();
    element = document.add_child(u"Root").add_child(u"Child");
  }
  // The document handle is gone, yet the node still reads and writes, so it keeps its document
  // alive.
  element.set_attribute(u"a", u"b");
  EXPECT_FALSE(element.add_child(u"Grandchild").is_null());
  EXPECT_EQ(element.name(), u"Child");
  std::u16string value;
  EXPECT_TRUE(element.attribute(u"a", value));
  EXPECT_EQ(value, u"b");
}

TEST_F(XmlTest, save_replaces_the_file_and_leaves_nothing_else) {
  // An existing file of any name and contents is overwritten, and the listing shows that no
  // temporary was left.
  write_file("alarms.ini", "previous contents");
  XmlNode document = XmlDocument::create();
  document.add_child(u"Alarms").set_attribute(u"v", u"new");
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\alarms.ini"));
  EXPECT_EQ(files(), (std::vector<std::string>{"alarms.ini"}));
  EXPECT_NE(read_file("alarms.ini").find("<Alarms v=\"new\"/>"), std::string::npos);
}

TEST_F(XmlTest, a_save_if_changed_leaves_a_file_of_the_same_bytes_alone_and_replaces_any_other) {
  const auto identity = [this] {
    // Inode of status.ini, or 0 when it cannot be read; an unchanged inode means the same file
    // rather than a replacement.
    struct stat status {};
    return ::stat((folder() / "status.ini").c_str(), &status) == 0 ? status.st_ino : ::ino_t{0};
  };
  XmlNode document = XmlDocument::create();
  document.add_child(u"Status").set_attribute(u"quantity", u"2");
  ASSERT_TRUE(XmlDocument::save_if_changed(document, u"\\Test\\status.ini"));
  const std::string saved = read_file("status.ini");
  const ::ino_t first = identity();
  ASSERT_NE(first, ::ino_t{0});
  // The same document again: the very file stays, not a copy renamed over it.
  ASSERT_TRUE(XmlDocument::save_if_changed(document, u"\\Test\\status.ini"));
  EXPECT_EQ(identity(), first);
  EXPECT_EQ(read_file("status.ini"), saved);
  // A file that differs, also only by its length, is replaced.
  for (const std::string& other : {saved.substr(0, saved.size() - 1), saved + " ", std::string(saved.size(), 'x')}) {
    write_file("status.ini", other);
    ASSERT_TRUE(XmlDocument::save_if_changed(document, u"\\Test\\status.ini"));
    EXPECT_EQ(read_file("status.ini"), saved);
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"status.ini"}));
}

TEST_F(XmlTest, a_failed_save_keeps_the_previous_file) {
  const std::string previous = "<Alarms><Alarm/></Alarms>";
  write_file("alarms.ini", previous);
  XmlNode document = XmlDocument::create();
  XmlNode root = document.add_child(u"Alarms");
  // 2000 children with long subjects make the output exceed the 4096-byte limit below, so the
  // write fails part way.
  for (int i = 0; i < 2000; ++i) root.add_child(u"Alarm").set_attribute(u"subject", u"a subject long enough");
  {
    const FileSizeLimit limit(4096);
    EXPECT_FALSE(XmlDocument::save(document, u"\\Test\\alarms.ini"));
  }
  // The old contents are intact and no temporary is left behind.
  EXPECT_EQ(read_file("alarms.ini"), previous);
  EXPECT_EQ(files(), (std::vector<std::string>{"alarms.ini"}));

  // A missing folder fails the save without being created.
  EXPECT_FALSE(XmlDocument::save(document, u"\\No such folder\\alarms.ini"));
  EXPECT_FALSE(std::filesystem::exists(device_.fs() / "No such folder"));
  // Saving a node that is not a document fails and leaves the file alone.
  EXPECT_FALSE(XmlDocument::save(root, u"\\Test\\alarms.ini"));
  EXPECT_EQ(read_file("alarms.ini"), previous);

  // With the limit gone, the same document saves and loads whole.
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\alarms.ini"));
  EXPECT_EQ(XmlDocument::load(u"\\Test\\alarms.ini").find_child(u"Alarms").child_count(), 2000);
}

std::string temporary_name(const std::string& target, const platform::kernel::ProcessId& writer, int serial) {
  // Target, marker, then pid, start time and serial joined by hyphens: the name a save gives its
  // temporary.
  return target + std::string(platform::kernel::temporary_marker) + std::to_string(writer.pid) + "-" +
         std::to_string(writer.start_time) + "-" + std::to_string(serial);
}

// A process that stays until its input is closed, as another program still saving would.
struct Writer {
  // /bin/cat reads its input until it closes, so the process stays alive for as long as the test
  // needs.
  platform::testing::ChildProcess process{{"/bin/cat"}};
  platform::kernel::ProcessId identity() {
    std::optional<platform::kernel::ProcessId> running = platform::kernel::running_process(process.pid());
    EXPECT_TRUE(running.has_value());
    // A child that cannot be found fails the test and yields a default id.
    return running.value_or(platform::kernel::ProcessId{});
  }
};

TEST_F(XmlTest, a_save_removes_only_the_temporaries_that_saves_of_its_file_left_when_their_writer_ended) {
  Writer live;
  Writer killed;
  const platform::kernel::ProcessId live_writer = live.identity();
  const platform::kernel::ProcessId killed_writer = killed.identity();
  killed.process.kill();
  ASSERT_TRUE(killed.process.wait_exit());
  const platform::kernel::ProcessId self = platform::kernel::this_process();
  // Same pid as the live writer but an earlier start time, so it names an ended writer whose pid
  // is now in use again.
  const platform::kernel::ProcessId earlier_with_a_pid_now_reused{live_writer.pid, live_writer.start_time - 1};

  // Removed: the killed writer's alarms.ini temporaries in either case, since device names ignore
  // case; the reused-pid one; and settings.ini's, which only a save of settings.ini removes.
  const std::set<std::string> stale = {
      temporary_name("alarms.ini", killed_writer, 0),
      temporary_name("ALARMS.INI", killed_writer, 1),
      temporary_name("alarms.ini", earlier_with_a_pid_now_reused, 0),
      temporary_name("settings.ini", killed_writer, 2),
  };
  // Kept: the live writer's and this process's own temporaries, those of other targets even from
  // the killed writer, and every name not built exactly as temporary_name builds it.
  const std::set<std::string> kept = {
      temporary_name("alarms.ini", live_writer, 0),
      temporary_name("alarms.ini", self, 9999),
      temporary_name("local.ini", killed_writer, 0),
      temporary_name("alarms.ini.old", killed_writer, 0),
      // Names a person gives files: whatever numbers they hold, no save made them.
      "alarms.ini.2024-01-01.tmp",
      "alarms.ini." + std::to_string(killed_writer.pid) + "-7.tmp",
      "alarms.ini." + std::to_string(killed_writer.pid) + "-" + std::to_string(killed_writer.start_time) + "-0.tmp",
      "settings.ini.99999-5.tmp",
      "settings.ini.1-2-3.tmp",
      "alarms.ini.backup.tmp",
      "alarms.ini.tmp",
      "x.tmp",
      "alarms.ini" + std::string(platform::kernel::temporary_marker) + "notes",
      "alarms.ini" + std::string(platform::kernel::temporary_marker) + "1-2",
      "alarms.ini" + std::string(platform::kernel::temporary_marker) + "01-2-3",
  };
  for (const std::string& name : stale) write_file(name, "<Alarms><Al");
  for (const std::string& name : kept) write_file(name, "<Alarms><Al");

  XmlNode document = XmlDocument::create();
  document.add_child(u"Alarms");
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\alarms.ini"));
  // Each save clears only temporaries of its own target, so both targets are saved.
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\settings.ini"));
  std::set<std::string> expected = kept;
  expected.insert("alarms.ini");
  expected.insert("settings.ini");
  const std::vector<std::string> left = files();
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), expected);
}

TEST_F(XmlTest, saves_killed_at_any_point_leave_no_temporary_after_the_next_save) {
  const std::string program = platform::testing::test_program("xml_save_loop");
  // Each round kills a saver right after it reports saving, at whatever point of its loop it has
  // reached.
  for (int round = 0; round < 20; ++round) {
    platform::testing::ChildProcess saver({program, "\\Test\\alarms.ini", "0", "2000"});
    ASSERT_EQ(saver.read_line(), "saving");
    saver.kill();
    ASSERT_TRUE(saver.wait_exit());
  }
  XmlNode document = XmlDocument::create();
  document.add_child(u"Alarms").add_child(u"Alarm");
  // One ordinary save must clear whatever temporaries the killed savers left.
  ASSERT_TRUE(XmlDocument::save(document, u"\\Test\\alarms.ini"));
  EXPECT_EQ(files(), (std::vector<std::string>{"alarms.ini"}));
  EXPECT_EQ(XmlDocument::load(u"\\Test\\alarms.ini").find_child(u"Alarms").child_count(), 1);
}

TEST_F(XmlTest, processes_saving_one_file_at_once_never_break_each_others_save) {
  const std::string program = platform::testing::test_program("xml_save_loop");
  platform::testing::ChildProcess first({program, "\\Test\\alarms.ini", "300", "20"});
  platform::testing::ChildProcess second({program, "\\Test\\alarms.ini", "300", "20"});
  for (platform::testing::ChildProcess* saver : {&first, &second}) {
    EXPECT_EQ(saver->read_line(), "saving");
    // Each saver reports no failed save while the other writes the same file.
    EXPECT_EQ(saver->read_line(std::chrono::seconds(60)), "failed 0");
    EXPECT_EQ(saver->exit_code(), 0);
  }
  // Neither leaves a temporary, and the final file loads as a whole document.
  EXPECT_EQ(files(), (std::vector<std::string>{"alarms.ini"}));
  EXPECT_EQ(XmlDocument::load(u"\\Test\\alarms.ini").find_child(u"Alarms").child_count(), 20);
}

TEST_F(XmlTest, paths_with_app_path_are_expanded) {
  // Overrides the module path so %app_path% resolves to its folder on the device.
  platform::kernel::set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  std::filesystem::create_directories(device_.fs() / "Program Files" / "Marn" / "Bellwick");
  XmlNode document = XmlDocument::create();
  document.add_child(u"Alarms");
  const bool saved = XmlDocument::save(document, u"%app_path%/alarms.ini");
  const XmlNode loaded = XmlDocument::load(u"%app_path%/alarms.ini");
  // Reset before the checks, so later tests see the real module path whatever the checks find.
  platform::kernel::set_module_path_for_testing(std::nullopt);

  EXPECT_TRUE(saved);
  EXPECT_TRUE(std::filesystem::exists(device_.fs() / "Program Files" / "Marn" / "Bellwick" / "alarms.ini"));
  EXPECT_FALSE(loaded.find_child(u"Alarms").is_null());
}

}  // namespace
