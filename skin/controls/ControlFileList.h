// One folder of the device's file system as a two-column list (icon, name): an "up" entry
// outside the root, then the folders, then the files, optionally restricted to a set of
// extensions; entering folders and going up by pen and keys. The file browser is a panel
// holding such a list.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileSystem.h"
#include "skin/controls/ControlGrid.h"
#include "skin/controls/ControlPanel.h"

namespace skinner {

struct FileEntry {
  enum Kind : int { NONE = 0, UP = 1, FOLDER = 2, FILE = 4 };
  std::u16string name;  // the full path without a trailing separator
  std::u16string text;  // what the row shows
  int kind = NONE;
};

class ControlFileList : public ControlGrid, public ListSelectionModel, private os::FindFilesListener {
 public:
  // Lists the root folder at once.
  ControlFileList(Container& container, std::u16string_view name, Mode mode);
  ~ControlFileList() override;

  // ---- Control and grid ----
  // The grid's keys first; then the action key activates the current row and Back goes up
  // (not handled at the root, so that the form may close).
  bool on_key_down(int key) override;
  // The grid's load, the icon column's width and the icons.
  void load() override;
  int row_count() override;
  int column_count() override;
  // The icon column is IconWidth wide, the names take the rest.
  int column_width(int column) override;
  void draw_item(int column, int row, Canvas& canvas, const liba::Point& position, const liba::Point& size,
                 bool selected, bool highlighted) override;
  // A click activates the current row (when the click lies on it), then goes to the form.
  void on_item_clicked(const CellEvent& event) override;

  // ---- The list's own operations ----
  // With `change`, lists the path's folder first; then makes the visible row whose entry is
  // the path current (row 0 when none is), shows it and repaints.
  void set_path(std::u16string_view path, bool change);
  // The current folder becomes the path when that folder exists, else the root; then the
  // folder is listed again.
  void change_folder(std::u16string_view path);
  // The parent folder, with the folder just left selected; nothing at the root.
  void go_up();
  // Shows only files with the extension (of a file name, or as given), among those added.
  void add_filter(std::u16string_view text);
  // Up: go_up; folder: enter it; file: the form hears on_command "Ok", from the key only. A
  // click at a point outside the row (from its left edge to the list's right edge) does nothing.
  void activate(int row, const liba::Point& point, bool from_key);
  // Reads the current folder again.
  void refill();

  // The entry of the current row; kind NONE when there is none.
  FileEntry get_current_entry() const;
  std::u16string get_current_name() const { return get_current_entry().name; }
  // The entry shown in the row; kind NONE outside the rows.
  FileEntry entry_at(int row) const;
  const std::u16string& folder() const { return folder_; }
  bool at_root() const;
  // Every entry of the folder, shown or not, in display order.
  const std::vector<FileEntry>& entries() const { return entries_; }
  const std::vector<std::u16string>& filters() const { return filters_; }
  int icon_width() const { return icon_width_; }
  // The picture a row's entry shows in the icon column.
  const Picture& icon_of(const FileEntry& entry) const;

  static constexpr std::u16string_view kRoot = u"\\";
  static constexpr std::u16string_view kUpText = u"...";

 private:
  bool on_file(const std::u16string& path) override;
  bool on_folder(const std::u16string& path) override;

  void load_icons();
  bool passes_filter(const FileEntry& entry) const;
  // Shows the entries that pass the filter and selects the named entry again.
  void rebuild_visible_rows(const std::u16string& reselect);

  std::vector<FileEntry> entries_;
  std::vector<int> visible_;  // the entry index of each row
  std::vector<std::u16string> filters_;
  std::u16string folder_{kRoot};
  int icon_width_ = 0;
  Picture icon_up_;
  Picture icon_folder_;
  Picture icon_file_;
  std::map<std::u16string, Picture> extension_icons_;
};

// A panel holding the file list "lstFiles".
class ControlFileBrowser : public ControlPanel {
 public:
  ControlFileBrowser(Container& container, std::u16string_view name, Mode mode);
  ~ControlFileBrowser() override;

  ControlFileList& file_list() const { return *list_; }

 private:
  std::unique_ptr<ControlFileList> list_;
};

}  // namespace skinner
