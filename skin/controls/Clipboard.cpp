/*
 * Wraps the platform clipboard in scoped reader and writer objects. Each constructor opens the
 * clipboard and records whether it did, so the destructor closes it only then. clipboard_format_id
 * turns the program's format numbers into platform ones for both.
 */
#include "skin/controls/Clipboard.h"

namespace skinner {

UINT clipboard_format_id(ClipboardFormat format) {
  switch (format) {
    case ClipboardFormat::DIB:
      return CF_DIB;
    case ClipboardFormat::RIFF:
      return CF_RIFF;
    case ClipboardFormat::TEXT:
      return CF_TEXT;
    case ClipboardFormat::UNICODE_TEXT:
      return CF_UNICODETEXT;
  }
  // Reached only for a value outside the four enumerators, giving format 0.
  return 0;
}

ClipboardReader::ClipboardReader(ClipboardFormat format) {
  opened_ = OpenClipboard(nullptr) != FALSE;
  if (!opened_) return;
  block_ = GetClipboardData(clipboard_format_id(format));
  // size_ stays 0 when the format is absent, in step with has_data() answering false.
  if (block_) size_ = LocalSize(block_);
}

ClipboardReader::~ClipboardReader() {
  if (opened_) CloseClipboard();
}

ClipboardWriter::ClipboardWriter(ClipboardFormat format, std::size_t bytes, bool empty_first)
    : format_(clipboard_format_id(format)) {
  opened_ = OpenClipboard(nullptr) != FALSE;
  if (!opened_) return;
  if (empty_first) EmptyClipboard();
  // A failed allocation leaves block_ null, so the destructor hands nothing over.
  block_ = LocalAlloc(LMEM_MOVEABLE, bytes);
}

ClipboardWriter::~ClipboardWriter() {
  // The clipboard owns the block only once it took it.
  if (block_ && !SetClipboardData(format_, block_)) LocalFree(block_);
  // block_ is only allocated after a successful open, so the hand-over above happens while the
  // clipboard is still open.
  if (opened_) CloseClipboard();
}

}  // namespace skinner
