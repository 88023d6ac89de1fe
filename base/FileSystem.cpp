/*
 * Implements the whole-file and folder operations on the platform's wide-character calls,
 * expanding macros in every path first. FileInfo makes one search call to read the attributes, the
 * size and the times (turned into local time); remove() chooses between folder and file removal
 * from the attributes read then. find_files hands the work to a recursive walk that lists a
 * folder's files first and its sub-folders second. The walk's searches are closed by FindHandle
 * whichever way a loop is left. The stopwatches count the platform's millisecond ticks; one built
 * among the file's statics measures the program's running time.
 */
#include "base/FileSystem.h"

#include "base/Log.h"
#include "base/Path.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace os {
namespace {

// Closes a search however the walk leaves it.
class FindHandle final {
 public:
  // A failed search leaves the invalid handle, so found() is false and the destructor closes
  // nothing.
  FindHandle(const std::u16string& pattern, WIN32_FIND_DATAW& data) : handle_(FindFirstFileW(pattern.c_str(), &data)) {}
  ~FindHandle() {
    if (found()) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;

  bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Each step overwrites the same record that the caller reads.
  bool next(WIN32_FIND_DATAW& data) { return FindNextFileW(handle_, &data); }

 private:
  HANDLE handle_;
};

bool is_folder(const WIN32_FIND_DATAW& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// The entry's name; the platform ends it with a zero unless it fills the whole array.
std::u16string entry_name(const WIN32_FIND_DATAW& data) {
  // When the name fills the array, find gives npos and substr keeps all MAX_PATH characters.
  std::u16string_view name(data.cFileName, MAX_PATH);
  return std::u16string(name.substr(0, name.find(u'\0')));
}

void create_expanded_directories(std::u16string_view path) {
  if (path.empty()) return;
  // Parents are created before the folder itself. The recursion stops at an empty parent, and
  // failures are ignored, which covers folders that already exist.
  create_expanded_directories(path_parent(path));
  std::u16string folder = path_strip_separator(path);
  if (!folder.empty()) CreateDirectoryW(folder.c_str(), nullptr);
}

DateTime local_time(const FILETIME& utc) {
  DateTime time;
  FILETIME local;
  // When the conversion or set_file_time fails, the empty value (ticks 0) is returned.
  if (FileTimeToLocalFileTime(&utc, &local)) time.set_file_time(local);
  return time;
}

// False when the listener ended the walk.
bool walk(FindFilesListener& listener, std::u16string_view folder, std::u16string_view file_mask,
          std::u16string_view folder_mask, bool recurse) {
  WIN32_FIND_DATAW data{};
  {
    // The inner scope closes the file search before the folder search starts; both searches fill
    // the same record.
    FindHandle files(expand_path(path_join(folder, file_mask)), data);
    for (bool more = files.found(); more; more = files.next(data)) {
      // The file mask may also match folders, so they are skipped here and handled only in the
      // second pass.
      if (is_folder(data)) continue;
      if (!listener.on_file(path_join(folder, entry_name(data)))) return false;
    }
  }
  FindHandle folders(expand_path(path_join(folder, folder_mask)), data);
  for (bool more = folders.found(); more; more = folders.next(data)) {
    if (!is_folder(data)) continue;
    std::u16string name = entry_name(data);
    // Skipping these two entries keeps the recursion from walking into the same folder or back up
    // into its parent.
    if (name == u"." || name == u"..") continue;
    std::u16string path = path_join(folder, name);
    if (!listener.on_folder(path)) return false;
    // A false from the nested walk goes back up through every level, so it ends the whole walk and
    // not just that subtree.
    if (recurse && !walk(listener, path, file_mask, folder_mask, recurse)) return false;
  }
  return true;
}

}  // namespace

void create_directories(std::u16string_view path) { create_expanded_directories(expand_path(path)); }

bool delete_file(std::u16string_view path) { return DeleteFileW(expand_path(path).c_str()); }

FileInfo::FileInfo(std::u16string_view path) : path_(path) {
  std::u16string expanded = path_strip_separator(expand_path(path));
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(expanded.c_str(), &data);
  // The error code is read at once, on success as well as on failure, before any other call can
  // replace it.
  last_error_ = GetLastError();
  if (search == INVALID_HANDLE_VALUE) return;
  attributes_ = data.dwFileAttributes;
  size_ = data.nFileSizeLow;
  creation_time_ = local_time(data.ftCreationTime);
  last_write_time_ = local_time(data.ftLastWriteTime);
  // Only a search that succeeded is closed; a failed one already returned above.
  FindClose(search);
}

bool FileInfo::remove() {
  std::u16string expanded = path_strip_separator(expand_path(path_));
  // The choice rests on the attributes read at construction. For a path that was not found,
  // 0xFFFFFFFF has the folder bit set, so removal is tried as a folder.
  bool removed = (attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(expanded.c_str())
                                                               : DeleteFileW(expanded.c_str());
  last_error_ = GetLastError();
  return removed;
}

// Both defaults let the walk go on, so a subclass overrides only the callback it needs.
bool FindFilesListener::on_file(const std::u16string&) { return true; }

bool FindFilesListener::on_folder(const std::u16string&) { return true; }

bool LastFileListener::on_file(const std::u16string& path) {
  path_ = path;
  return true;
}

bool FirstFileListener::on_file(const std::u16string& path) {
  path_ = path;
  return false;
}

bool find_files(FindFilesListener& listener, std::u16string_view folder, std::u16string_view file_mask,
                std::u16string_view folder_mask, bool recurse) {
  // The walk's result is dropped, so the answer is true even when a listener ended the walk.
  walk(listener, folder, file_mask, folder_mask, recurse);
  return true;
}

bool execute_file(std::u16string_view path, std::u16string_view parameters) {
  Log::get() << "execute_file(" << path << ", " << parameters << ")\n";
  std::u16string file = expand_path(path);
  std::u16string arguments = expand_path(parameters);
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  // This flag makes the call return the new process's handle, which the lines below close.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = u"open";
  info.lpFile = file.c_str();
  info.lpParameters = arguments.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteEx(&info)) return false;
  // Nothing waits for the program; closing its handle lets the platform reap it.
  if (info.hProcess) CloseHandle(info.hProcess);
  return true;
}

void Stopwatch::start() { start_ = GetTickCount(); }

// Unsigned subtraction stays right across the tick count's wrap.
double Stopwatch::elapsed() const { return static_cast<std::uint32_t>(GetTickCount() - start_) * 0.001; }

namespace {

// Started while the program's statics are set up, so it counts from the program's start.
const Stopwatch program_stopwatch;

}  // namespace

// The stopwatch starts while the statics are set up, so the value counts from then.
double seconds_since_start() { return program_stopwatch.elapsed(); }

}  // namespace os
