// Reading and writing one format of the device's clipboard for the length of a scope. A
// clipboard that another program holds open is simply not used: nothing is read, nothing is
// written, and nobody is told.
#pragma once

#include <cstddef>

#include "win32/clipboard.h"

namespace skinner {

// The program's own numbering of the formats it trades.
enum class ClipboardFormat : int { DIB = 0, RIFF = 1, TEXT = 2, UNICODE_TEXT = 3 };

// The platform's format number: CF_DIB, CF_RIFF, CF_TEXT, CF_UNICODETEXT.
UINT clipboard_format_id(ClipboardFormat format);

// Opens the clipboard (no owner window) and takes the block of the format; the clipboard is
// closed again when the reader goes, and the block is valid until then.
class ClipboardReader final {
 public:
  explicit ClipboardReader(ClipboardFormat format);
  ~ClipboardReader();
  ClipboardReader(const ClipboardReader&) = delete;
  ClipboardReader& operator=(const ClipboardReader&) = delete;

  bool has_data() const { return block_ != nullptr; }
  // The block's size in bytes; 0 without data.
  std::size_t size() const { return size_; }
  const void* data() const { return block_; }

 private:
  bool opened_ = false;
  HANDLE block_ = nullptr;
  std::size_t size_ = 0;
};

// Opens the clipboard (no owner window), empties it when asked and allocates a block of the
// size for the caller to fill. The block goes onto the clipboard in the format when the
// writer goes; should the clipboard refuse it, it is freed.
class ClipboardWriter final {
 public:
  ClipboardWriter(ClipboardFormat format, std::size_t bytes, bool empty_first);
  ~ClipboardWriter();
  ClipboardWriter(const ClipboardWriter&) = delete;
  ClipboardWriter& operator=(const ClipboardWriter&) = delete;

  bool has_block() const { return block_ != nullptr; }
  void* data() const { return block_; }

 private:
  UINT format_;
  bool opened_ = false;
  HLOCAL block_ = nullptr;
};

}  // namespace skinner
