/*
 * Lists one folder of the device as rows of a grid and moves between folders. refill empties the
 * entries, adds an "up" entry outside the root, collects every file and folder through the on_file
 * and on_folder callbacks of find_files, sorts them, and rebuild_visible_rows maps rows to the
 * entries that pass the extension filters before reselecting the previously current entry by name.
 * Every folder change goes through change_folder, which falls back to the root for a missing
 * folder, then refill. The grid asks row_count, column_width and draw_item to paint, and keys and
 * clicks end in activate.
 */
#include "skin/controls/ControlFileList.h"

#include <algorithm>
#include <array>

#include "base/Path.h"
#include "skin/Form.h"
#include "skin/controls/TextDrawing.h"
#include "win32/kernel.h"

namespace skinner {
namespace {

// A property key naming an icon and up to four extensions that show it; shorter lists leave empty
// views, skipped when loading.
struct ExtensionIcon {
  std::u16string_view key;
  std::array<std::u16string_view, 4> extensions;
};

constexpr std::array<ExtensionIcon, 4> kExtensionIcons = {{
    {u"IconAudio", {u"wav", u"mp3", u"mid", u"wma"}},
    {u"IconImage", {u"bmp", u"jpg", u"gif", u"png"}},
    {u"IconQEL", {u"qel"}},
    {u"IconKMZ", {u"kmz", u"kml"}},
}};

// Both separators and the empty path count as the root.
bool is_root(std::u16string_view folder) { return folder.empty() || folder == u"\\" || folder == u"/"; }

// Expanded, with '\' only, root-relative and without a trailing separator; the root is "\".
// The device has no current folder, so a path without a leading separator starts at the root.
std::u16string device_folder(std::u16string_view path) {
  // E.g. "Docs/" is expanded and stripped to "Docs" and then becomes "\Docs"; "" or "/" gives "\".
  std::u16string folder = os::path_strip_separator(os::expand_path(path));
  if (is_root(folder)) return std::u16string(ControlFileList::kRoot);
  if (folder.front() != u'\\') folder.insert(folder.begin(), u'\\');
  return folder;
}

bool folder_exists(const std::u16string& folder) {
  // The root is taken to exist without asking the file system; elsewhere the path must exist and
  // be a directory.
  if (is_root(folder)) return true;
  const os::FileInfo info(folder);
  return info.exists() && (info.attributes() & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Lowercased, so icon lookups and filters ignore case.
std::u16string lower_extension(std::u16string_view name) { return liba::to_lower(os::path_extension(name)); }

}  // namespace

ControlFileList::ControlFileList(Container& container, std::u16string_view name, Mode mode)
    : ControlGrid(container, name, mode) {
  load_icons();
  // folder_ starts as the root, so the root is listed.
  refill();
}

ControlFileList::~ControlFileList() = default;

// ---- Loading ----

void ControlFileList::load() {
  ControlGrid::load();
  load_icons();
  update();
}

void ControlFileList::load_icons() {
  // In code mode no properties are read: no icons, and an icon column 0 wide.
  if (mode() == Mode::code) return;
  const RecordScope scope(*this);
  icon_width_ = get_scaled_int_property(u"IconWidth", 0);
  icon_up_ = get_picture_property(u"IconUp", Picture());
  icon_folder_ = get_picture_property(u"IconFolder", Picture());
  icon_file_ = get_picture_property(u"IconFile", Picture());
  extension_icons_.clear();
  for (const ExtensionIcon& icon : kExtensionIcons) {
    // An extension whose key has no picture shows IconFile.
    const Picture picture = get_picture_property(icon.key, icon_file_);
    for (std::u16string_view extension : icon.extensions)
      if (!extension.empty()) extension_icons_[std::u16string(extension)] = picture;
  }
}

// ---- Grid ----

int ControlFileList::row_count() { return static_cast<int>(visible_.size()); }

int ControlFileList::column_count() { return 2; }

// -1 marks the column that takes the remaining width.
int ControlFileList::column_width(int column) { return column == 0 ? icon_width_ : -1; }

const Picture& ControlFileList::icon_of(const FileEntry& entry) const {
  // Up and folders have fixed icons; files, and entries of kind NONE, go by their lowercased
  // extension, with IconFile when it is not in the map.
  switch (entry.kind) {
    case FileEntry::UP:
      return icon_up_;
    case FileEntry::FOLDER:
      return icon_folder_;
    default:
      break;
  }
  const auto found = extension_icons_.find(lower_extension(entry.name));
  return found == extension_icons_.end() ? icon_file_ : found->second;
}

void ControlFileList::draw_item(int column, int row, Canvas& canvas, const liba::Point& position,
                                const liba::Point& size, bool selected, bool highlighted) {
  const StateLook& look = get_item_look(selected, highlighted);
  // The cell's background is drawn even for a row outside the list.
  look.picture.draw(canvas, position, size);
  if (row < 0 || row >= row_count()) return;
  const FileEntry& entry = entries_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(row)])];
  if (column == 0) {
    const Picture& icon = icon_of(entry);
    const liba::Point icon_size = icon.get_size();
    // Centred in the cell: e.g. a 40x30 cell and a 16x16 icon give an offset of (12, 7).
    icon.draw(canvas, {position.x + (size.x - icon_size.x) / 2, position.y + (size.y - icon_size.y) / 2}, icon_size);
    return;
  }
  // Draws the shown text (the file name or "..."), cut with an ellipsis to fit.
  draw_text_ellipsis(canvas, look.font, entry.text, position, size, look.colour, horizontal::LEFT, vertical::CENTER);
}

// ---- Input ----

bool ControlFileList::on_key_down(int key) {
  // Only keys the grid left unhandled reach the switch.
  if (ControlGrid::on_key_down(key)) return true;
  switch (key) {
    case key::ACTION: {
      const int row = get_current();
      // Without a current row the key is not handled, so it goes on.
      if (row < 0 || row >= row_count()) return false;
      activate(row, {0, 0}, true);
      return true;
    }
    case key::ESCAPE:
      if (at_root()) return false;
      go_up();
      return true;
    default:
      return false;
  }
}

void ControlFileList::on_item_clicked(const CellEvent& event) {
  // Activates before the grid hears the click, so the grid sees the folder as the activation left
  // it.
  activate(get_current(), event.point, false);
  ControlGrid::on_item_clicked(event);
}

void ControlFileList::activate(int row, const liba::Point& point, bool from_key) {
  if (row < 0 || row >= row_count()) return;
  if (!from_key) {
    const liba::Point cell = cell_position(0, row);
    const liba::Point cell_extent = cell_size(0, row);
    // E.g. a cell at (10, 50) sized (20, 30) in a list at x 0 and 200 wide takes x 10 to 199 and y
    // 50 to 79.
    const bool inside =
        cell.x <= point.x && point.x < position().x + size().x && cell.y <= point.y && point.y < cell.y + cell_extent.y;
    if (!inside) return;
  }
  // A copy: entering a folder rebuilds entries_, which would leave a reference dangling.
  const FileEntry entry = entry_at(row);
  switch (entry.kind) {
    case FileEntry::UP:
      go_up();
      break;
    case FileEntry::FOLDER:
      change_folder(entry.name);
      break;
    case FileEntry::FILE:
      // A click on a file only makes it current through the grid.
      if (from_key) get_form().on_command(u"Ok");
      break;
    default:
      break;
  }
}

// ---- Folders ----

bool ControlFileList::at_root() const { return is_root(folder_); }

void ControlFileList::change_folder(std::u16string_view path) {
  const std::u16string folder = device_folder(path);
  // A path that is not an existing folder lists the root.
  folder_ = folder_exists(folder) ? folder : std::u16string(kRoot);
  refill();
}

void ControlFileList::go_up() {
  // The parent path is the name of the "up" entry, which is first when present.
  if (at_root() || entries_.empty() || entries_.front().kind != FileEntry::UP) return;
  // Copied before change_folder replaces folder_, so that the folder just left can be found and
  // selected in the parent's list.
  const std::u16string left = folder_;
  change_folder(entries_.front().name);
  set_path(left, false);
}

void ControlFileList::refill() {
  // Taken before the entries go: the rows are selected again by name afterwards.
  const std::u16string previous = get_current_name();
  entries_.clear();
  if (!at_root()) {
    std::u16string parent = os::path_strip_separator(os::path_parent(folder_));
    // When stripping the parent leaves nothing, the parent is the root.
    if (parent.empty()) parent = std::u16string(kRoot);
    entries_.push_back({parent, std::u16string(kUpText), FileEntry::UP});
  }
  // Fills entries_ through on_file and on_folder, this list being the listener.
  os::find_files(*this, folder_, u"*", u"*", false);
  // Kinds order as UP 1, FOLDER 2, FILE 4: up first, then folders, then files, each by lowercased
  // name; the stable sort keeps names equal but for case in the order found.
  std::stable_sort(entries_.begin(), entries_.end(), [](const FileEntry& a, const FileEntry& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return liba::to_lower(a.name) < liba::to_lower(b.name);
  });
  rebuild_visible_rows(previous);
}

bool ControlFileList::on_file(const std::u16string& path) {
  // Every file is kept; the filters only decide which ones show.
  entries_.push_back({path, os::path_file_name(path), FileEntry::FILE});
  return true;
}

bool ControlFileList::on_folder(const std::u16string& path) {
  entries_.push_back({path, os::path_file_name(path), FileEntry::FOLDER});
  return true;
}

// ---- Rows and filters ----

bool ControlFileList::passes_filter(const FileEntry& entry) const {
  // Up and folders always pass, and with no filters every file does.
  if (entry.kind != FileEntry::FILE || filters_.empty()) return true;
  return std::find(filters_.begin(), filters_.end(), lower_extension(entry.name)) != filters_.end();
}

void ControlFileList::rebuild_visible_rows(const std::u16string& reselect) {
  visible_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (passes_filter(entries_[i])) visible_.push_back(static_cast<int>(i));
  update();
  // A name no longer among the rows leaves row 0 current.
  set_path(reselect, false);
}

void ControlFileList::add_filter(std::u16string_view text) {
  // "*.JPG" gives its lowercased extension; text without a dot such as "PNG" is taken whole, as
  // "png".
  const std::u16string extension =
      text.find(u'.') != std::u16string_view::npos ? lower_extension(text) : liba::to_lower(text);
  // An extension already added changes nothing and redraws nothing.
  if (std::find(filters_.begin(), filters_.end(), extension) != filters_.end()) return;
  const std::u16string previous = get_current_name();
  filters_.push_back(extension);
  rebuild_visible_rows(previous);
}

void ControlFileList::set_path(std::u16string_view path, bool change) {
  // The folder listed is the path's directory, so the path may name an entry inside it.
  if (change) change_folder(os::path_directory(os::expand_path(path)));
  // -1 when there are no rows, so nothing is shown.
  int row = row_count() > 0 ? 0 : -1;
  // Row 0 is the default anyway, so the search stops above it.
  if (!path.empty())
    for (int candidate = row_count() - 1; candidate >= 1; --candidate)
      if (os::path_equal(entry_at(candidate).name, path)) {
        row = candidate;
        break;
      }
  set_current(row);
  if (row >= 0) show_row(row);
  repaint();
}

FileEntry ControlFileList::entry_at(int row) const {
  // Out of range gives a default entry: kind NONE, empty name and text.
  if (row < 0 || row >= static_cast<int>(visible_.size())) return {};
  return entries_[static_cast<std::size_t>(visible_[static_cast<std::size_t>(row)])];
}

FileEntry ControlFileList::get_current_entry() const { return entry_at(get_current()); }

// ---- ControlFileBrowser ----

ControlFileBrowser::ControlFileBrowser(Container& container, std::u16string_view name, Mode mode)
    : ControlPanel(container, name, mode) {
  // The list is made in the panel's inner container under the name "lstFiles", in named mode.
  list_ = std::make_unique<ControlFileList>(inner(), u"lstFiles", Mode::named);
}

ControlFileBrowser::~ControlFileBrowser() = default;

}  // namespace skinner
