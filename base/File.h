// The one file object of the system, and the reader/writer interfaces that files and
// archive members share. Failures are sticky: once an error text is set, every further
// operation does nothing and returns its empty result, so callers chain calls and test
// once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace liba {

class ErrorBase {
 public:
  virtual ~ErrorBase() = default;
  // Keeps the first error: the later ones are consequences of it.
  virtual void set_error(std::u16string_view text);
  // Empty when there is no error.
  const std::u16string& error() const { return error_; }
  bool has_error() const { return !error_.empty(); }

 private:
  std::u16string error_;
};

// A reader and a writer of one object share a single error text.
class ResourceReader : public virtual ErrorBase {
 public:
  // The count of bytes read.
  virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
  // Moves by a signed distance; returns the distance moved.
  virtual std::int32_t skip(std::int32_t distance) = 0;
  virtual std::uint32_t size() = 0;
  virtual bool seek(std::uint32_t offset) = 0;
  virtual std::uint32_t tell() = 0;
};

class ResourceWriter : public virtual ErrorBase {
 public:
  // The count of bytes written.
  virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;
  virtual std::uint32_t size() = 0;
  virtual bool seek(std::uint32_t offset) = 0;
  virtual std::uint32_t tell() = 0;
};

}  // namespace liba

namespace os {

class File final : public liba::ResourceReader, public liba::ResourceWriter {
 public:
  // Modes: 0 read an existing file; 1 write a file created empty; 2 write at the end of
  // a file created when missing; any other read and write a file created when missing.
  // Others may read the file while it is open. The path is macro-expanded; a failed
  // open sets the error "can't open file '<path as given>'".
  File(std::u16string_view path, int mode);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::uint32_t read(void* buffer, std::uint32_t count) override;
  std::uint32_t write(const void* buffer, std::uint32_t count) override;
  std::int32_t skip(std::int32_t distance) override;
  std::uint32_t size() override;
  bool seek(std::uint32_t offset) override;
  std::uint32_t tell() override;
  // Sets the end of the file at the offset.
  bool truncate(std::uint32_t offset);
  bool flush();
  void close();
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace os
