// Settings documents (alarm list, settings files, status file) as a small DOM. Every
// operation accepts a null node and answers with an empty result instead of failing,
// so model code reads a missing element or attribute as "use the default". Values are
// always text. A document lives as long as any node handle refers into it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct _xmlDoc;
struct _xmlNode;

namespace os {

class XmlNode final {
 public:
  // The null node.
  XmlNode() = default;

  bool is_null() const { return node_ == nullptr; }

  // The first child whose name is exactly `name` (letter case counts).
  XmlNode find_child(std::u16string_view name) const;
  XmlNode child(std::u16string_view name) const { return find_child(name); }
  // Child nodes in document order (a loaded document keeps no white-space-only text,
  // so an indented file counts its elements).
  XmlNode child_at(int index) const;
  int child_count() const;
  // The next node under the same parent; null after the last. Walking a list this way
  // stays linear where child_at would not.
  XmlNode next_sibling() const;
  // True for an element (not text, comment, processing instruction or document).
  bool is_element() const;
  // A new element appended after the existing children. Null when this node cannot
  // hold elements, when the name is not a valid element name, or when this is a
  // document that already has its one root element.
  XmlNode add_child(std::u16string_view name) const;
  // Elements only; an attribute of that name is replaced.
  void set_attribute(std::u16string_view name, std::u16string_view value) const;
  // True and the value when the attribute exists; otherwise false and `value` is left
  // as it was.
  bool attribute(std::u16string_view name, std::u16string& value) const;
  // The element's name, "#document" or "#text"; empty for the null node.
  std::u16string name() const;

 private:
  friend class XmlDocument;
  XmlNode(std::shared_ptr<_xmlDoc> document, _xmlNode* node);

  std::shared_ptr<_xmlDoc> document_;
  _xmlNode* node_ = nullptr;
};

// The document operations. A document is a node too: create and load return the
// document node, whose one child element is the root element.
class XmlDocument final {
 public:
  XmlDocument() = delete;

  // A new empty document.
  static XmlNode create();
  // The document of a file (path macros expanded), UTF-8 or UTF-16 with a byte-order
  // mark; white-space-only text between elements is dropped. Null when the file is
  // missing or not well formed. No network, no external DTD, no entity expansion.
  static XmlNode load(std::u16string_view path);
  // Writes the document as UTF-8 with an XML declaration. The file is replaced whole or
  // not at all: a failed save leaves the previous file as it was. False when the node
  // is not a document or the file could not be written.
  static bool save(const XmlNode& document, std::u16string_view path);
  // As save, but a file that holds these very bytes already is left untouched (true).
  static bool save_if_changed(const XmlNode& document, std::u16string_view path);

 private:
  static bool save_document(const XmlNode& document, std::u16string_view path, bool unless_same);
};

}  // namespace os
