// The DOM is libxml2; nothing outside this file sees it.
#include "base/Xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/Path.h"
#include "platform/kernel/Temporaries.h"
#include "platform/kernel/Utf.h"
#include "win32/win32.h"

namespace os {
namespace {

void init_parser() {
  static std::once_flag once;
  std::call_once(once, xmlInitParser);
}

const xmlChar* xml_chars(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

std::string utf8_of(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// A character XML cannot carry (controls, U+FFFE, U+FFFF, a lone surrogate) would make
// the whole file unreadable at its next load; it becomes U+FFFD instead.
std::string value_to_utf8(std::u16string_view value) {
  std::u16string text(value);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c > 0xDFFF && c < 0xFFFE);
    if (!allowed) text[i] = 0xFFFD;
  }
  return platform::utf16_to_utf8(text);
}

// Null when the name cannot be an element or attribute name (it would not load back).
std::optional<std::string> valid_name(std::u16string_view name) {
  if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return std::nullopt;
  std::string utf8 = platform::utf16_to_utf8(name);
  if (xmlValidateName(xml_chars(utf8), 0) != 0) return std::nullopt;
  return utf8;
}

template <typename Node>
std::string qualified_name(const Node* node) {
  std::string name = utf8_of(node->name);
  if (node->ns != nullptr && node->ns->prefix != nullptr) name = utf8_of(node->ns->prefix) + ":" + name;
  return name;
}

std::string node_name(const xmlNode* node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      return qualified_name(node);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    default:  // processing instruction, entity reference: their own name
      return utf8_of(node->name);
  }
}

// The document type is not content: its name is the root element's, so find_child
// would return it in place of the root.
xmlNode* skip_document_type(xmlNode* node) {
  while (node != nullptr && node->type == XML_DTD_NODE) node = node->next;
  return node;
}

// Only documents and elements have child nodes here: an entity reference's children
// are the entity declaration, which belongs to the document type.
xmlNode* first_child(const xmlNode* node) {
  if (node == nullptr || (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE)) return nullptr;
  return skip_document_type(node->children);
}

xmlNode* sibling_after(const xmlNode* node) { return skip_document_type(node->next); }

xmlNode* as_node(xmlDoc* document) { return reinterpret_cast<xmlNode*>(document); }

void drop_blank_text(xmlNode* parent) {
  for (xmlNode* child = first_child(parent); child != nullptr;) {
    xmlNode* next = sibling_after(child);
    if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      drop_blank_text(child);
    }
    child = next;
  }
}

// Beside the target, so the final rename stays on one file system, and named as every
// temporary of the device is (platform/kernel/Temporaries.h): after the file, the writing
// process and a serial number, so two writers never share one and a later save can tell
// whether its writer still runs.
std::u16string temporary_path(const std::u16string& target) {
  return path_directory(target) +
         platform::utf8_to_utf16(platform::kernel::temporary_name(platform::utf16_to_utf8(path_file_name(target))));
}

// Removes the temporaries of saves to `target` whose writers ended before renaming them (a
// killed program, a power cut). The temporaries of saves still running, and every file not
// named as a temporary, are left alone.
void remove_stale_temporaries(const std::u16string& target) {
  const std::u16string folder = path_directory(target);
  const std::u16string name = path_file_name(target);
  const std::u16string marker = platform::utf8_to_utf16(platform::kernel::temporary_marker);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((target + marker + u"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string file = platform::utf16_to_utf8(found.cFileName);
    const std::optional<platform::kernel::TemporaryName> temporary = platform::kernel::parse_temporary_name(file);
    // The device matched the name ignoring case, and case changes no length: a temporary of
    // another file whose name begins as this one's does is longer.
    if (!temporary || platform::utf8_to_utf16(temporary->file_name).size() != name.size()) continue;
    if (platform::kernel::writer_ended(temporary->writer)) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

bool write_whole(const std::u16string& path, const xmlChar* bytes, int size) {
  File file(path, 1);
  const bool written =
      !file.has_error() && file.write(bytes, static_cast<std::uint32_t>(size)) == static_cast<std::uint32_t>(size);
  const bool flushed = written && file.flush();
  file.close();
  return flushed && !file.has_error();
}

// Whether the file holds exactly these bytes.
bool holds(std::u16string_view path, const xmlChar* bytes, int size) {
  File file(path, 0);
  if (file.has_error() || file.size() != static_cast<std::uint32_t>(size)) return false;
  std::vector<xmlChar> held(static_cast<std::size_t>(size));
  std::uint32_t done = 0;
  while (done < held.size()) {
    const std::uint32_t read = file.read(held.data() + done, static_cast<std::uint32_t>(held.size()) - done);
    if (read == 0) return false;
    done += read;
  }
  return std::memcmp(held.data(), bytes, held.size()) == 0;
}

}  // namespace

XmlNode::XmlNode(std::shared_ptr<_xmlDoc> document, _xmlNode* node) : document_(std::move(document)), node_(node) {}

XmlNode XmlNode::find_child(std::u16string_view name) const {
  const std::string wanted = platform::utf16_to_utf8(name);
  for (xmlNode* child = first_child(node_); child != nullptr; child = sibling_after(child)) {
    if (node_name(child) == wanted) return XmlNode(document_, child);
  }
  return {};
}

XmlNode XmlNode::child_at(int index) const {
  if (index < 0) return {};
  for (xmlNode* child = first_child(node_); child != nullptr; child = sibling_after(child)) {
    if (index-- == 0) return XmlNode(document_, child);
  }
  return {};
}

int XmlNode::child_count() const {
  int count = 0;
  for (xmlNode* child = first_child(node_); child != nullptr; child = sibling_after(child)) ++count;
  return count;
}

XmlNode XmlNode::next_sibling() const {
  if (node_ == nullptr) return {};
  xmlNode* next = sibling_after(node_);
  return next == nullptr ? XmlNode() : XmlNode(document_, next);
}

bool XmlNode::is_element() const { return node_ != nullptr && node_->type == XML_ELEMENT_NODE; }

XmlNode XmlNode::add_child(std::u16string_view name) const {
  if (node_ == nullptr) return {};
  if (node_->type == XML_DOCUMENT_NODE) {
    // One root element: a second would make the file impossible to load.
    if (xmlDocGetRootElement(document_.get()) != nullptr) return {};
  } else if (node_->type != XML_ELEMENT_NODE) {
    return {};
  }
  const std::optional<std::string> element_name = valid_name(name);
  if (!element_name) return {};
  xmlNode* element = xmlNewDocNode(document_.get(), nullptr, xml_chars(*element_name), nullptr);
  if (element == nullptr) return {};
  if (xmlAddChild(node_, element) == nullptr) {
    xmlFreeNode(element);
    return {};
  }
  return XmlNode(document_, element);
}

void XmlNode::set_attribute(std::u16string_view name, std::u16string_view value) const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return;
  const std::optional<std::string> attribute_name = valid_name(name);
  if (!attribute_name) return;
  // Stored as literal text: the writer escapes & < > and quotes.
  xmlSetProp(node_, xml_chars(*attribute_name), xml_chars(value_to_utf8(value)));
}

bool XmlNode::attribute(std::u16string_view name, std::u16string& value) const {
  if (node_ == nullptr || node_->type != XML_ELEMENT_NODE) return false;
  const std::string wanted = platform::utf16_to_utf8(name);
  for (const xmlAttr* attribute = node_->properties; attribute != nullptr; attribute = attribute->next) {
    if (qualified_name(attribute) != wanted) continue;
    // Entity references stay as written: expanding them is how a small file grows huge.
    std::string text;
    for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
      if (part->type == XML_TEXT_NODE) {
        text += utf8_of(part->content);
      } else if (part->type == XML_ENTITY_REF_NODE) {
        text += "&" + utf8_of(part->name) + ";";
      }
    }
    value = platform::utf8_to_utf16(text);
    return true;
  }
  return false;
}

std::u16string XmlNode::name() const {
  if (node_ == nullptr) return {};
  return platform::utf8_to_utf16(node_name(node_));
}

XmlNode XmlDocument::create() {
  init_parser();
  xmlDoc* document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (document == nullptr) return {};
  return XmlNode(std::shared_ptr<xmlDoc>(document, xmlFreeDoc), as_node(document));
}

XmlNode XmlDocument::load(std::u16string_view path) {
  File file(path, 0);
  if (file.has_error()) return {};
  const std::uint32_t size = file.size();
  if (size == 0 || size > INT_MAX) return {};
  std::vector<char> bytes(size);
  std::uint32_t done = 0;
  while (done < size) {
    const std::uint32_t read = file.read(bytes.data() + done, size - done);
    if (read == 0) return {};
    done += read;
  }
  file.close();

  init_parser();
  constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDoc* document = xmlReadMemory(bytes.data(), static_cast<int>(size), nullptr, nullptr, kOptions);
  if (document == nullptr) return {};
  std::shared_ptr<xmlDoc> owner(document, xmlFreeDoc);
  drop_blank_text(as_node(document));
  return XmlNode(std::move(owner), as_node(document));
}

bool XmlDocument::save(const XmlNode& document, std::u16string_view path) {
  return save_document(document, path, false);
}

bool XmlDocument::save_if_changed(const XmlNode& document, std::u16string_view path) {
  return save_document(document, path, true);
}

bool XmlDocument::save_document(const XmlNode& document, std::u16string_view path, bool unless_same) {
  if (document.node_ == nullptr || document.node_->type != XML_DOCUMENT_NODE) return false;
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(document.document_.get(), &bytes, &size, "UTF-8", 0);
  if (bytes == nullptr) return false;
  const std::unique_ptr<xmlChar, void (*)(xmlChar*)> text(bytes, [](xmlChar* memory) { xmlFree(memory); });
  if (size <= 0) return false;
  if (unless_same && holds(path, bytes, size)) return true;

  // Written beside the target and renamed over it, so a crash or a full disk part way
  // through never leaves a truncated file where the previous one was.
  const std::u16string target = expand_path(path);
  const std::u16string temporary = temporary_path(target);
  const bool saved =
      write_whole(temporary, bytes, size) && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!saved) DeleteFileW(temporary.c_str());
  remove_stale_temporaries(target);
  return saved;
}

}  // namespace os
