#include "skin/PictureLoader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/FileSystem.h"
#include "base/Path.h"
#include "base/ZipFile.h"
#include "base/png/KaRawPngDecoder.h"
#include "platform/gdi/PictureProbe.h"
#include "skin/BmpReader.h"
#include "win32/imgdecmp.h"

namespace skinner {
namespace {

enum class Decoded { bitmap, not_taken, damaged };

DWORD read_picture_bytes(LPSTR buffer, DWORD buffer_max, LPARAM reader) {
  return reinterpret_cast<liba::ResourceReader*>(reader)->read(buffer, buffer_max);
}

Decoded decode(liba::ResourceReader& reader, int bits, HBITMAP& bitmap) {
  constexpr DWORD kBufferSize = 4096;
  // Left as it comes: the decoder only reads what each pull wrote.
  const auto buffer = std::make_unique_for_overwrite<BYTE[]>(kBufferSize);
  DecompressImageInfo info{};
  info.dwSize = 60;
  info.pbBuffer = buffer.get();
  info.dwBufferMax = kBufferSize;
  info.phBM = &bitmap;
  info.iBitDepth = bits != 0 ? bits : screen_bits();
  info.lParam = reinterpret_cast<LPARAM>(&reader);
  info.iScale = 100;
  info.iMaxWidth = kMaxPictureSide;
  info.iMaxHeight = kMaxPictureSide;
  info.pfnGetData = read_picture_bytes;
  info.crTransparentOverride = CLR_INVALID;
  bitmap = nullptr;
  const HRESULT result = DecompressImageIndirect(&info);
  if (result >= 0 && bitmap) return Decoded::bitmap;
  return result == E_IMAGE_BAD_FORMAT ? Decoded::not_taken : Decoded::damaged;
}

// A PNG file into a top-down 32-bit DIB; damaged when it holds no complete picture.
Decoded decode_png(os::File& file, HBITMAP& bitmap) {
  std::vector<std::uint8_t> bytes(file.size());
  if (file.read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size()) return Decoded::damaged;
  KaRawPngDecoder decoder;
  decoder.decode(bytes.data(), bytes.size());
  if (!decoder.has_image() || !decoder.is_complete()) return Decoded::damaged;
  const auto width = static_cast<LONG>(decoder.width());
  const auto height = static_cast<LONG>(decoder.height());
  if (width > kMaxPictureSide || height > kMaxPictureSide) return Decoded::damaged;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap) return Decoded::damaged;
  decoder.copy_bgra(pixels);
  return Decoded::bitmap;
}

// An archive opened once, with its members by their names as paths compare (the first of
// each name, as a walk finds it).
struct ListedArchive {
  explicit ListedArchive(std::u16string_view path) : zip(std::make_shared<liba::ZipFile>(path)) {
    if (zip->has_error()) return;
    for (liba::ZipFile::Member& member : zip->members()) members.emplace(os::path_normalise(member.name), member);
  }
  // Shared with the pictures left pending in it.
  std::shared_ptr<liba::ZipFile> zip;
  std::map<std::u16string, liba::ZipFile::Member, std::less<>> members;
};

}  // namespace

struct ArchiveListing::Lists {
  std::map<std::u16string, std::unique_ptr<ListedArchive>, std::less<>> archives;
  // Each folder's files by their names in lower case, as paths compare.
  std::map<std::u16string, std::set<std::u16string, std::less<>>, std::less<>> folders;
};

namespace {

// The archives and folders listed by the outermost listing alive on this thread.
thread_local ArchiveListing::Lists* listed = nullptr;

// The archive opened and listed by the listing alive; null without one.
ListedArchive* listed_archive(std::u16string_view archive) {
  if (listed == nullptr) return nullptr;
  auto found = listed->archives.find(archive);
  if (found == listed->archives.end())
    found = listed->archives.emplace(std::u16string(archive), std::make_unique<ListedArchive>(archive)).first;
  return found->second.get();
}

// Selects the member named so: from the archive's list when it has one, else by walking it.
bool select_member(liba::ZipFile& zip, const ListedArchive* archive, std::u16string_view name) {
  if (archive == nullptr) return zip.find(name);
  const auto member = archive->members.find(os::path_normalise(name));
  return member != archive->members.end() && zip.select(member->second);
}

class FileNames final : public os::FindFilesListener {
 public:
  explicit FileNames(std::set<std::u16string, std::less<>>& names) : names_(names) {}
  bool on_file(const std::u16string& path) override {
    names_.insert(liba::to_lower(os::path_file_name(path)));
    return true;
  }

 private:
  std::set<std::u16string, std::less<>>& names_;
};

// Whether a loose file of that name may be in the folder: while a listing lives, a file missing
// from its folder's list is not looked for; most pictures have no mask, no alpha picture and no
// loose copy. The names are compared without the folder, whose macros would otherwise be
// expanded at every look-up; a name that reaches into another folder is not in the list.
bool may_exist(std::u16string_view folder, std::u16string_view file_name) {
  if (listed == nullptr) return true;
  auto names = listed->folders.find(folder);
  if (names == listed->folders.end()) {
    names = listed->folders.emplace(std::u16string(folder), std::set<std::u16string, std::less<>>()).first;
    FileNames collector(names->second);
    os::find_files(collector, folder, u"*", u"", false);
  }
  return names->second.contains(liba::to_lower(file_name));
}

}  // namespace

ArchiveListing::ArchiveListing() {
  if (listed != nullptr) return;
  owned_ = std::make_unique<Lists>();
  listed = owned_.get();
}

ArchiveListing::~ArchiveListing() {
  if (owned_) listed = nullptr;
}

int screen_bits() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

namespace {

// The bytes of a picture's start that hold every header field a decoder is told from.
constexpr std::uint32_t kPictureHead = 128;

// The selected member left pending when the decoder is certain to decode it; the member is read
// from its start again either way.
std::optional<PendingPicture> pending_member(const std::shared_ptr<liba::ZipFile>& zip, int bits) {
  const int depth = bits != 0 ? bits : screen_bits();
  std::vector<std::uint8_t> head(std::min(zip->entry_size(), kPictureHead));
  head.resize(zip->read(head.data(), static_cast<std::uint32_t>(head.size())));
  zip->seek(0);
  const std::optional<std::pair<int, int>> size =
      platform::gdi::certain_picture_size(head, zip->entry_size(), depth, kMaxPictureSide, kMaxPictureSide);
  if (!size) return std::nullopt;
  return PendingPicture{zip, {u"", zip->entry_offset(), zip->entry_size()}, depth, size->first, size->second};
}

}  // namespace

FoundPicture find_picture(std::u16string_view name, std::u16string_view folder, std::u16string_view archive, int bits) {
  const std::u16string base(name);
  HBITMAP bitmap = nullptr;
  {
    ListedArchive* listed_zip = listed_archive(archive);
    std::optional<liba::ZipFile> own_zip;
    liba::ZipFile& zip = listed_zip ? *listed_zip->zip : own_zip.emplace(archive);
    if (!zip.has_error()) {
      if (select_member(zip, listed_zip, base + u".gif")) {
        const Decoded result = decode(zip, bits, bitmap);
        if (result != Decoded::not_taken) return {bitmap, std::nullopt};
      }
      if (select_member(zip, listed_zip, base + u".bmp")) {
        if (listed_zip)
          if (std::optional<PendingPicture> pending = pending_member(listed_zip->zip, bits))
            return {nullptr, std::move(pending)};
        const Decoded result = decode(zip, bits, bitmap);
        if (result != Decoded::not_taken) return {bitmap, std::nullopt};
        if ((bitmap = read_bmp(zip, base + u".bmp"))) return {bitmap, std::nullopt};
      }
    }
  }
  if (const std::u16string png_name = base + u".png"; may_exist(folder, png_name)) {
    os::File png(os::path_join(folder, png_name), 0);
    if (png.is_open()) {
      decode_png(png, bitmap);
      return {bitmap, std::nullopt};
    }
  }
  for (const std::u16string_view extension : {u".bmp", u".gif", u".jpg"}) {
    const std::u16string file_name = base + std::u16string(extension);
    if (!may_exist(folder, file_name)) continue;
    os::File file(os::path_join(folder, file_name), 0);
    if (file.is_open() && decode(file, bits, bitmap) == Decoded::bitmap) return {bitmap, std::nullopt};
  }
  return {};
}

HBITMAP decode_pending(const PendingPicture& picture) {
  HBITMAP bitmap = nullptr;
  if (picture.archive && picture.archive->select(picture.member)) decode(*picture.archive, picture.bits, bitmap);
  return bitmap;
}

}  // namespace skinner
