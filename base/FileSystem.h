// Folders and files as a whole: creating folder chains, deleting, a file's attributes
// and times, walking a folder tree, starting another program, and the program's
// stopwatch. Every path is macro-expanded first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace os {

// Creates the folder and every missing folder above it; existing folders are fine.
void create_directories(std::u16string_view path);
bool delete_file(std::u16string_view path);

// What the device knows of one file or folder, read when constructed.
class FileInfo final {
 public:
  explicit FileInfo(std::u16string_view path);

  bool exists() const { return attributes_ != 0xFFFFFFFF; }
  // Removes the folder (when empty) or the file; records the platform's error code.
  bool remove();

  const std::u16string& path() const { return path_; }
  // 0xFFFFFFFF when the path was not found.
  std::uint32_t attributes() const { return attributes_; }
  // The low 32 bits of the size.
  std::uint32_t size() const { return size_; }
  // The platform's error code of the last look-up or removal.
  std::uint32_t last_error() const { return last_error_; }
  // Local times; the empty value when the path was not found.
  const DateTime& creation_time() const { return creation_time_; }
  const DateTime& last_write_time() const { return last_write_time_; }

 private:
  std::u16string path_;
  std::uint32_t attributes_ = 0xFFFFFFFF;
  std::uint32_t size_ = 0;
  std::uint32_t last_error_ = 0;
  DateTime creation_time_;
  DateTime last_write_time_;
};

// Told about every file and folder a walk meets; returning false ends the whole walk.
class FindFilesListener {
 public:
  virtual bool on_file(const std::u16string& path);
  virtual bool on_folder(const std::u16string& path);
  virtual ~FindFilesListener() = default;
};

// Keeps the last file reported and lets the walk go on.
class LastFileListener final : public FindFilesListener {
 public:
  bool on_file(const std::u16string& path) override;
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

// Keeps the first file reported and ends the walk there.
class FirstFileListener final : public FindFilesListener {
 public:
  bool on_file(const std::u16string& path) override;
  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
};

// Reports the folder's files that match file_mask, then each sub-folder that matches
// folder_mask, descending into it before the next one when recurse is set. Paths are
// reported as path_join(folder, name) with the folder as given. Always true.
bool find_files(FindFilesListener& listener, std::u16string_view folder, std::u16string_view file_mask,
                std::u16string_view folder_mask, bool recurse);

// Starts the device program with the parameters as its command line; nothing waits
// for it. False when it could not be started.
bool execute_file(std::u16string_view path, std::u16string_view parameters);

// Seconds since start(), from the device's millisecond tick count.
class Stopwatch final {
 public:
  Stopwatch() { start(); }
  void start();
  double elapsed() const;

 private:
  std::uint32_t start_ = 0;
};

// Seconds since the program started.
double seconds_since_start();

}  // namespace os
