#include "tools/skin-compiler/SkinCompiler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "tools/skin-compiler/BlockWriter.h"
#include "tools/skin-compiler/Bmp.h"
#include "tools/skin-compiler/InputFile.h"
#include "tools/skin-compiler/SkinChecker.h"
#include "tools/skin-compiler/SourceReader.h"
#include "tools/skin-compiler/ZipWriter.h"

namespace skin_compiler {
namespace {

CompiledSkin compile(const SkinSource& skin, const CompileOptions& options) {
  SkinChecker(skin, options.language_files, options.language_code_page).check();
  CompiledSkin result;
  result.engine = skin.engine;
  result.block = BlockWriter(skin).write();
  for (const PictureDeclaration& picture : skin.pictures) {
    if (skin.engine == Engine::clock) {
      result.files.push_back({"bin/" + picture.name + ".bmp",
                              encode_bmp565(picture.art.width, picture.art.height, clock_pixels(picture.art))});
      continue;
    }
    for (NamedFile& file : settings_picture_files(picture.name, picture.art)) result.files.push_back(std::move(file));
    if (picture.art_x2)
      for (NamedFile& file : settings_picture_files(picture.name + "_x2", *picture.art_x2))
        result.files.push_back(std::move(file));
  }
  if (skin.preview) result.files.push_back({"preview.bmp", encode_bmp24(flattened_on_white(*skin.preview))});
  for (const auto* list : {&skin.inputs, &options.language_files})
    for (const std::filesystem::path& input : *list)
      if (std::find(result.inputs.begin(), result.inputs.end(), input) == result.inputs.end())
        result.inputs.push_back(input);
  return result;
}

// Written beside the target and renamed over it, so a failed write leaves the old file.
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, Refusal& refusal) {
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      refusal = {path.string(), 0, std::string("cannot write the file: ") + std::strerror(errno)};
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code failure;
  std::filesystem::rename(temporary, path, failure);
  if (failure) {
    refusal = {path.string(), 0, "cannot write the file: " + failure.message()};
    std::filesystem::remove(temporary, failure);
    return false;
  }
  return true;
}

}  // namespace

CompileResult compile_skin_text(std::string_view xml, const std::string& file, const std::filesystem::path& folder,
                                const CompileOptions& options) {
  CompileResult result;
  try {
    if (xml.size() > INT_MAX) throw RefusalError({file, 0, "the source is too large"});
    SkinSource skin = SourceReader(file, folder).read(xml);
    result.skin = compile(skin, options);
  } catch (const RefusalError& error) {
    result.refusal = error.refusal();
  }
  return result;
}

CompileResult compile_skin(const std::filesystem::path& source, const CompileOptions& options) {
  std::string xml;
  std::string reason;
  if (!read_input_file(source, kMaxSourceBytes, "cannot open the source file", xml, reason))
    return {std::nullopt, {source.string(), 0, reason}};
  CompileResult result = compile_skin_text(xml, source.string(), source.parent_path(), options);
  if (result.skin) result.skin->inputs.insert(result.skin->inputs.begin(), source);
  return result;
}

std::optional<std::vector<std::uint8_t>> skin_archive(const CompiledSkin& skin, const std::string& member_stem) {
  ZipWriter zip;
  if (!zip.add(member_stem + ".skin", skin.block)) return std::nullopt;
  for (const NamedFile& file : skin.files)
    if (!zip.add(file.name, file.bytes)) return std::nullopt;
  return zip.finish();
}

bool write_skin(const CompiledSkin& skin, const std::filesystem::path& out, Refusal& refusal) {
  std::error_code failure;
  if (!out.parent_path().empty()) std::filesystem::create_directories(out.parent_path(), failure);
  if (failure) {
    refusal = {out.parent_path().string(), 0, "cannot make the folder: " + failure.message()};
    return false;
  }
  if (skin.engine == Engine::settings) {
    std::optional<std::vector<std::uint8_t>> archive = skin_archive(skin, out.stem().string());
    if (!archive) {
      refusal = {out.string(), 0, "the archive would pass the 4 GiB that zip's 32-bit sizes hold"};
      return false;
    }
    return write_file(out, *archive, refusal);
  }
  std::filesystem::path folder = out.parent_path();
  // The pictures first, so that the block, the build's output, is the newest file.
  for (const NamedFile& file : skin.files) {
    std::filesystem::path path = folder / file.name;
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path(), failure);
    if (failure) {
      refusal = {path.parent_path().string(), 0, "cannot make the folder: " + failure.message()};
      return false;
    }
    if (!write_file(path, file.bytes, refusal)) return false;
  }
  return write_file(out, skin.block, refusal);
}

}  // namespace skin_compiler
