// Text output streams, the program's log and the fatal-error routine. Every program
// writes its diagnostic lines through os::Log::get(), switched on and off at run time by
// the DWORD "Log" under HKEY_CURRENT_USER\Software\Marn, read again on every use:
//   os::Log::get() << "Form::do_modal " << 5 << u" wide " << "\n";
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>

#include "base/File.h"
#include "base/Thread.h"

namespace liba {

// Integer types that are numbers, not characters or truth values.
template <class T>
concept IntegerNumber =
    std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, wchar_t> &&
    !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// A sink of wide characters. The insertions write text as the log shows it: narrow text
// converted from the device's code page, booleans as "true"/"false", integers in
// decimal, doubles as "%f" and pointers and handles as their address in decimal.
class TextOStream {
 public:
  TextOStream() = default;
  virtual ~TextOStream() = default;
  TextOStream(const TextOStream&) = delete;
  TextOStream& operator=(const TextOStream&) = delete;

  virtual void write(const char16_t* begin, const char16_t* end) = 0;
  virtual void flush() = 0;

  // A null C string writes nothing.
  TextOStream& operator<<(const char16_t* text);
  TextOStream& operator<<(std::u16string_view text);
  TextOStream& operator<<(const char* text);
  TextOStream& operator<<(std::string_view text);
  TextOStream& operator<<(char16_t character);
  TextOStream& operator<<(char character);
  TextOStream& operator<<(bool value);
  TextOStream& operator<<(int value);
  TextOStream& operator<<(double value);
  TextOStream& operator<<(const void* pointer);

  // Every other integer type (long, unsigned, DWORD, std::size_t, ...), in decimal.
  template <IntegerNumber Integer>
  TextOStream& operator<<(Integer value) {
    if constexpr (std::signed_integral<Integer>)
      return write_signed(value);
    else
      return write_unsigned(value);
  }

 private:
  TextOStream& write_signed(long long value);
  TextOStream& write_unsigned(unsigned long long value);
  TextOStream& write_ascii(std::string_view text);
};

// A sink that drops everything: the log while it is switched off.
class TextOStreamEmpty final : public TextOStream {
 public:
  void write(const char16_t*, const char16_t*) override {}
  void flush() override {}
};

// Appends to a wide string: text, narrow text converted from the device's code page, or
// an integer in decimal. A null C string appends nothing.
std::u16string& append(std::u16string& target, std::u16string_view text);
std::u16string& append(std::u16string& target, const char16_t* text);
std::u16string& append(std::u16string& target, const char* text);
std::u16string& append_signed(std::u16string& target, long long number);
std::u16string& append_unsigned(std::u16string& target, unsigned long long number);

template <IntegerNumber Integer>
std::u16string& append(std::u16string& target, Integer number) {
  if constexpr (std::signed_integral<Integer>)
    return append_signed(target, number);
  else
    return append_unsigned(target, number);
}

}  // namespace liba

namespace os {

// A UTF-16LE text file. A file that is empty when opened first gets the byte-order mark
// FF FE. A file that cannot be opened drops every write.
class TextOStreamFile : public liba::TextOStream {
 public:
  TextOStreamFile(std::u16string_view path, int mode);
  ~TextOStreamFile() override = default;

  void write(const char16_t* begin, const char16_t* end) override;
  void flush() override;

 protected:
  void close_file() { file_.close(); }

 private:
  File file_;
};

class LogStream;

// The program's log file, "%app_full_name%.txt", created anew each time the file log is
// built. Writes are serialised, so threads may log at once; a chain of insertions is
// not atomic, so lines of two threads may interleave.
class Log final : public TextOStreamFile {
 public:
  explicit Log(std::u16string_view path);

  void write(const char16_t* begin, const char16_t* end) override;
  void flush() override;
  // Closes the file for good; later writes are dropped.
  void close();

  // The current sink: the file log while "Log" is not 0, otherwise an empty sink. The
  // returned holder keeps its sink alive, so a chain of insertions is safe while another
  // thread switches the log.
  static LogStream get();

 private:
  Mutex mutex_;
  bool closed_ = false;
};

// What Log::get() returns: a shared hold on the sink that forwards insertions to it.
class LogStream final {
 public:
  explicit LogStream(std::shared_ptr<liba::TextOStream> sink) : sink_(std::move(sink)) {}

  template <class T>
  liba::TextOStream& operator<<(const T& value) const {
    return *sink_ << value;
  }
  void write(const char16_t* begin, const char16_t* end) const { sink_->write(begin, end); }
  void flush() const { sink_->flush(); }
  // For code that takes a stream; valid while this holder lives.
  liba::TextOStream& stream() const { return *sink_; }

 private:
  std::shared_ptr<liba::TextOStream> sink_;
};

// Writes "Vadav: " place " @ " message "\n" to the log and to standard error, flushes,
// and ends the process with exit status 3. The answer to a broken invariant.
[[noreturn]] void fatal_error(std::u16string_view place, std::u16string_view message);

}  // namespace os
