/*
 * Implements the text stream operators, which turn each value into UTF-16 and pass it to the
 * virtual write. Numbers go through std::to_chars into a buffer on the stack and are widened byte
 * by byte; the append helpers do the same into a string. The file sink writes UTF-16LE after a
 * byte order mark, and Log wraps it with a mutex and a closed flag. Log::get reads a registry
 * switch on every call and swaps the cached sink between a file log and an empty stream when the
 * switch has changed. fatal_error writes to the log and to standard error, then ends the process
 * with status 3.
 */
#include "base/Log.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/Registry.h"
#include "base/Text.h"
#include "win32/locale.h"

namespace liba {
namespace {

// Large enough for "%f" of the largest double (309 integer digits, point, 6 decimals).
using NumberBuffer = std::array<char, 400>;

std::string_view format_signed(NumberBuffer& buffer, long long value) {
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // result.ptr marks the end of the digits; an integer always fits in the buffer, so the error
  // code is not checked.
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

std::string_view format_unsigned(NumberBuffer& buffer, unsigned long long value) {
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

// Each byte becomes one UTF-16 unit, which is right only for ASCII, and ASCII is all that to_chars
// produces.
void append_ascii(std::u16string& target, std::string_view text) { target.append(text.begin(), text.end()); }

}  // namespace

TextOStream& TextOStream::operator<<(const char16_t* text) {
  // A null pointer writes nothing, as in every overload taking a raw pointer.
  if (text) *this << std::u16string_view(text);
  return *this;
}

TextOStream& TextOStream::operator<<(std::u16string_view text) {
  write(text.data(), text.data() + text.size());
  return *this;
}

TextOStream& TextOStream::operator<<(const char* text) {
  if (text) *this << std::string_view(text);
  return *this;
}

TextOStream& TextOStream::operator<<(std::string_view text) {
  std::u16string wide;
  // The narrow text goes through narrow_to_wide; when the conversion fails, nothing is written.
  if (narrow_to_wide(text, wide)) *this << std::u16string_view(wide);
  return *this;
}

TextOStream& TextOStream::operator<<(char16_t character) {
  write(&character, &character + 1);
  return *this;
}

// A single char takes the same path as narrow text of length 1.
TextOStream& TextOStream::operator<<(char character) { return *this << std::string_view(&character, 1); }

TextOStream& TextOStream::operator<<(bool value) { return write_ascii(value ? "true" : "false"); }

TextOStream& TextOStream::operator<<(int value) { return write_signed(value); }

TextOStream& TextOStream::operator<<(double value) {
  NumberBuffer buffer;
  // Fixed notation with six decimals: 2.5 is written as "2.500000".
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
  return write_ascii({buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())});
}

TextOStream& TextOStream::operator<<(const void* pointer) {
  // The address is written as an unsigned decimal number.
  return write_unsigned(reinterpret_cast<std::uintptr_t>(pointer));
}

TextOStream& TextOStream::write_signed(long long value) {
  NumberBuffer buffer;
  return write_ascii(format_signed(buffer, value));
}

TextOStream& TextOStream::write_unsigned(unsigned long long value) {
  NumberBuffer buffer;
  return write_ascii(format_unsigned(buffer, value));
}

TextOStream& TextOStream::write_ascii(std::string_view text) {
  std::u16string wide;
  append_ascii(wide, text);
  return *this << std::u16string_view(wide);
}

std::u16string& append(std::u16string& target, std::u16string_view text) { return target.append(text); }

std::u16string& append(std::u16string& target, const char16_t* text) {
  if (text) target.append(text);
  return target;
}

std::u16string& append(std::u16string& target, const char* text) {
  std::u16string wide;
  if (text && narrow_to_wide(text, wide)) target += wide;
  return target;
}

std::u16string& append_signed(std::u16string& target, long long number) {
  NumberBuffer buffer;
  append_ascii(target, format_signed(buffer, number));
  return target;
}

std::u16string& append_unsigned(std::u16string& target, unsigned long long number) {
  NumberBuffer buffer;
  append_ascii(target, format_unsigned(buffer, number));
  return target;
}

}  // namespace liba

namespace os {
namespace {

constexpr std::u16string_view kLogSwitchKey = u"HKEY_CURRENT_USER\\Software\\Marn";
constexpr std::u16string_view kLogSwitchName = u"Log";
// File expands the macro in this name when the log opens it.
constexpr std::u16string_view kLogPath = u"%app_full_name%.txt";

// The cached sink. Never destroyed, so that a thread logging while the process ends
// still finds it.
struct LogCache {
  Mutex mutex;
  std::shared_ptr<liba::TextOStream> sink;
  std::shared_ptr<Log> file_log;  // the sink, while it is the file log
  bool on = false;
};

LogCache& log_cache() {
  static LogCache* const cache = new LogCache;
  return *cache;
}

std::string to_utf8(std::u16string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The first call measures the output and the second fills it. The length is given, so no
  // terminating zero is counted, and a failure or a size mismatch gives an empty string.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr) != bytes) return {};
  return narrow;
}

}  // namespace

TextOStreamFile::TextOStreamFile(std::u16string_view path, int mode) : file_(path, mode) {
  // The mark is written only into an empty file, so appending to an existing file does not add a
  // second mark.
  if (file_.is_open() && file_.size() == 0) {
    const unsigned char byte_order_mark[2] = {0xFF, 0xFE};
    file_.write(byte_order_mark, sizeof(byte_order_mark));
  }
}

void TextOStreamFile::write(const char16_t* begin, const char16_t* end) {
  if (begin == end) return;
  const std::size_t count = static_cast<std::size_t>(end - begin);
  // On a little-endian machine the units already have file order; otherwise the bytes are swapped
  // low-first so that the file stays UTF-16LE.
  if constexpr (std::endian::native == std::endian::little) {
    file_.write(begin, static_cast<std::uint32_t>(count * sizeof(char16_t)));
  } else {
    std::vector<unsigned char> bytes;
    bytes.reserve(count * 2);
    for (const char16_t* c = begin; c != end; ++c) {
      bytes.push_back(static_cast<unsigned char>(*c & 0xFF));
      bytes.push_back(static_cast<unsigned char>(*c >> 8));
    }
    file_.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
}

void TextOStreamFile::flush() { file_.flush(); }

// Mode 1 recreates the file empty, so each new Log starts a fresh file that begins with the mark.
Log::Log(std::u16string_view path) : TextOStreamFile(path, 1) {}

void Log::write(const char16_t* begin, const char16_t* end) {
  MutexLock lock(mutex_);
  // After close() the writes are dropped silently; the flag is read under the same lock that
  // close() sets it under.
  if (!closed_) TextOStreamFile::write(begin, end);
}

void Log::flush() {
  MutexLock lock(mutex_);
  if (!closed_) TextOStreamFile::flush();
}

void Log::close() {
  MutexLock lock(mutex_);
  if (closed_) return;
  // The flag is set before the file is closed, so no write that comes later under the lock reaches
  // the closed file.
  closed_ = true;
  close_file();
}

LogStream Log::get() {
  LogCache& cache = log_cache();
  // The switch is read under the lock, so a thread holding an older reading cannot
  // switch the log back after a newer one was applied.
  MutexLock lock(cache.mutex);
  std::uint32_t value = 0;
  registry_read_dword(kLogSwitchKey, kLogSwitchName, value);
  const bool on = value != 0;
  // While the switch is unchanged, every caller shares the one cached sink.
  if (cache.sink && cache.on == on) return LogStream(cache.sink);
  // A thread in the middle of a chain keeps the old sink alive through its holder. The
  // old file is closed all the same, so its last writes are dropped and a new file log
  // can start the file anew.
  if (cache.file_log) {
    cache.file_log->close();
    cache.file_log.reset();
  }
  cache.on = on;
  if (on) {
    cache.file_log = std::make_shared<Log>(kLogPath);
    cache.sink = cache.file_log;
  } else {
    // When logging is off, the cached sink becomes a new TextOStreamEmpty.
    cache.sink = std::make_shared<liba::TextOStreamEmpty>();
  }
  return LogStream(cache.sink);
}

void fatal_error(std::u16string_view place, std::u16string_view message) {
  std::u16string line = u"Vadav: ";
  line.append(place).append(u" @ ").append(message).append(u"\n");
  {
    // The log is written first, then standard error, so the message reaches standard error even
    // when the log is off.
    const LogStream log = Log::get();
    log << line;
    log.flush();
  }
  // Standard error receives UTF-8; when the conversion fails, only the log gets the line.
  const std::string narrow = to_utf8(line);
  std::fwrite(narrow.data(), 1, narrow.size(), stderr);
  std::fflush(stderr);
  // Status 3, not 0: a parent, a script or a test must see that the program failed.
  TerminateProcess(GetCurrentProcess(), 3);
  // Reached only if terminating the current process returns; _Exit ends the process with the same
  // status without running destructors or exit handlers.
  std::_Exit(3);
}

}  // namespace os
