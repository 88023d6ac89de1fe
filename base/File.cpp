/*
 * Implements the sticky error base and the file object over the platform's handle calls. The
 * constructor turns the mode into an access right and a creation rule, expands the path, opens the
 * file and, for mode 2, moves to its end; any failure there closes the handle and records the
 * error. Every later call checks has_error() first and returns its empty result. A platform call
 * that fails on its own returns 0 or false without setting the error text, so the object stays
 * usable.
 */
#include "base/File.h"

#include "base/Path.h"
#include "win32/kernel.h"

namespace liba {

void ErrorBase::set_error(std::u16string_view text) {
  // Only the first text is kept; a later call with another text changes nothing.
  if (error_.empty()) error_ = text;
}

}  // namespace liba

namespace os {

File::File(std::u16string_view path, int mode) {
  // The defaults serve every mode other than 0, 1 and 2: read and write, opening the file or
  // creating it when missing.
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD creation = OPEN_ALWAYS;
  if (mode == 0) {
    access = GENERIC_READ;
    creation = OPEN_EXISTING;
  } else if (mode == 1) {
    access = GENERIC_WRITE;
    creation = CREATE_ALWAYS;
  } else if (mode == 2) {
    // Mode 2 keeps OPEN_ALWAYS, so a missing file is created; the move to the end below is what
    // makes writes append.
    access = GENERIC_WRITE;
  }
  std::u16string expanded = expand_path(path);
  handle_ = CreateFileW(expanded.c_str(), access, FILE_SHARE_READ, nullptr, creation,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
  // When the move to the end fails, the handle is closed so that the check below sees no open file
  // and sets the error.
  if (handle_ != INVALID_HANDLE_VALUE && mode == 2 &&
      SetFilePointer(handle_, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
    close();
  }
  // The text quotes the path as the caller gave it, before macro expansion.
  if (handle_ == INVALID_HANDLE_VALUE) set_error(u"can't open file '" + std::u16string(path) + u"'");
}

File::~File() { close(); }

std::uint32_t File::read(void* buffer, std::uint32_t count) {
  if (has_error() || count == 0) return 0;
  DWORD done = 0;
  // A failed read returns 0, just as the end of the file does, and sets no error.
  if (!ReadFile(handle_, buffer, count, &done, nullptr)) return 0;
  return done;
}

std::uint32_t File::write(const void* buffer, std::uint32_t count) {
  if (has_error() || count == 0) return 0;
  DWORD done = 0;
  if (!WriteFile(handle_, buffer, count, &done, nullptr)) return 0;
  return done;
}

std::int32_t File::skip(std::int32_t distance) {
  if (has_error() || distance == 0) return 0;
  DWORD before = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
  if (before == INVALID_SET_FILE_POINTER) return 0;
  DWORD after = SetFilePointer(handle_, distance, nullptr, FILE_CURRENT);
  if (after == INVALID_SET_FILE_POINTER) return 0;
  // Both positions are unsigned, so a backward move wraps and the cast restores the sign: at 100,
  // skip(-30) gives 70 - 100 = 0xFFFFFFE2, which becomes -30. A move the platform refuses returns
  // 0.
  return static_cast<std::int32_t>(after - before);
}

std::uint32_t File::size() {
  if (has_error()) return 0;
  // No high word is asked for, so only the low 32 bits of the size come back; the failure value is
  // reported as 0.
  DWORD size = GetFileSize(handle_, nullptr);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

bool File::seek(std::uint32_t offset) {
  if (has_error()) return false;
  return SetFilePointer(handle_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

std::uint32_t File::tell() {
  if (has_error()) return 0;
  DWORD position = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
  return position == INVALID_SET_FILE_POINTER ? 0 : position;
}

// The pointer is left at the new end of the file.
bool File::truncate(std::uint32_t offset) { return seek(offset) && SetEndOfFile(handle_); }

bool File::flush() {
  if (has_error()) return false;
  return FlushFileBuffers(handle_);
}

void File::close() {
  // Closing twice is harmless, because the handle is reset to the invalid value after the first
  // close.
  if (handle_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace os
