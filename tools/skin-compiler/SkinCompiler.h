// The skin compiler: turns a readable skin source into the files the skin engines load.
//
// SOURCE: one XML file (UTF-8), art as PNG files (any colour type; alpha is used) found
// relative to the source's folder. An example with every element:
//
//   <skin engine="settings" kind="" devices="SP">     engine: "settings" (default) or "clock";
//                                                     kind and devices: the header's two texts,
//                                                     31 UTF-16 units at most; a clock skin's
//                                                     kind is "Bellwick_2" (its default)
//     <sizes>                                         up to 32 size-table entries
//       <size width="240" height="320" dpi="96"/>     dpi: the entry's third value (default 0)
//     </sizes>
//     <fonts>                                         the font table, in this order
//       <font id="title" size="12" bold="1" italic="0" underline="0" face="Tahoma"/>
//     </fonts>                                        defaults: 12 0 0 0 Tahoma; id optional
//     <pictures>                                      the picture table (256 at most), in order
//       <picture name="button" file="art/button.png" double="art/button@2x.png"/>
//     </pictures>                                     double: prepared art of exactly twice the
//                                                     size (settings skins only)
//     <preview file="art/preview.png"/>               clock skins only: written as preview.bmp
//     <form name="FormMain">                          a form: its own properties, controls and
//       <point name="Size" x="240" y="268"/>          automatic controls
//       <control name="btnOk" class="Button">         class: optional, the engine class
//         <point name="Position" x="8" y="200"/>      (Frame, Panel, Button, CheckBox,
//         <look name="Normal" picture="button"        MultiState, Picture, Edit, ScrollView,
//               insets="4 4 4 4" middle="stretch"     ScrollBar, Grid, List, Tab, TabPage,
//               font="title" colour="#102030"/>       DateTime, Track, DropDown, FileList,
//         <string name="Text" value="lblOk"/>         DateTimeLabel, CalendarPanel)
//       </control>
//       <auto name="btnOk" class="Auto.Button"/>      Auto.Button, Auto.Frame, Auto.Picture,
//     </form>                                         Auto.Panel (the clock: Auto.Button only)
//     <form name="FormMainBig" variant-of="FormMain"> a variant: answers requests for FormMain
//       <point name="Size" x="480" y="536"/>
//     </form>
//     <kind name="KindScroll" class="ScrollBar">      a kind: a control template
//       <integer name="Vertical" value="1"/>
//     </kind>
//   </skin>
//
// Properties, inside <form>, <control> and <kind>; all values are authored at scale 1:
//   <integer name="ZOrder" value="3"/>          signed 32-bit
//   <point name="Position" x="4" y="8"/>        signed 16-bit each
//   <string name="Text" value="lblOk"/>         a language key, a keyword or any text
//   <colour name="Normal" value="#RRGGBB"/>     or #RRGGBBAA; alpha FF when not given
//   <picture name="Normal" ref="button" rect="x y width height" insets="left top right bottom"
//            middle="tile"/>                    rect: the part of the picture (default all of
//                                               it); insets: the nine-grid borders inside it
//                                               (default 0); middle: tile (default) or stretch
//   <font name="Normal" ref="title"/>           a font id, or an index into the font table
//   <look name="Normal" picture=".." rect=".." insets=".." middle=".." font=".." colour=".."/>
//                                               the picture, font and colour a button state
//                                               reads under one name; any of the three
//
// COMPILED BLOCK (the "<name>.skin" file both engines read), little-endian, in this order:
//   header, 540 bytes: magic 0x0421 0x043A 0x0438 0x043D; kind (32 UTF-16 units); offsets of
//     the form tree root and the kind tree root (0: no kinds); picture count; font count;
//     offset of the name list; 32 size entries (width, height, dpi; unused entries zero);
//     devices (32 units).
//   text pool, from offset 540: every record name, property name, string value and automatic
//     control name and class, each once, UTF-16 with a zero unit; first the texts reached by
//     16-bit offsets, then those reached only by 32-bit offsets (record names), each group in
//     UTF-16 unit order; padded to 4 bytes.
//   records: each form in name order, followed by its controls in name order; then the kinds
//     in name order. A record (60 bytes; a form's 68 + 4 per automatic control, which are
//     listed in source order) is followed by its six arrays, integer, point, string, picture,
//     colour and font, each sorted by name and padded to 4 bytes; an empty array is written
//     as offsets 0..0.
//   name list: the picture names in table order, then the font descriptions "size bold
//     italic underline face", each zero-terminated; padded to 4 bytes.
//   Names order by UTF-16 units, a proper prefix first. Trees are balanced by one fixed rule:
//   of the n records of a tree (or subtree) sorted by name, the one at index n / 2 is the
//   root, those before it form the left subtree and those after it the right one.
//
// OUTPUT: settings skins: a zip archive of stored members, first "<stem of OUT>.skin" (the
// block), then per picture "N.bmp" and its companions (PictureFiles.h), then "N_x2.bmp" and
// its companions. Clock skins: the block as the plain file OUT, a 16-bit RGB565 "bin/N.bmp"
// per picture beside it, and "preview.bmp" when the source names a preview.
//
// REFUSED, each with "file:line: reason": malformed XML, a DOCTYPE, unknown elements or
// attributes, bad numbers or colours; a name or string past the 16-bit offset range; more than
// 256 pictures; more than 32 size entries; points outside 16 bits; integers outside 32 bits;
// picture geometry outside its picture; double-size art not exactly twice the size; a font
// index outside the table or an unknown font or picture; duplicate forms, kinds, controls of a
// form, automatic controls of a form, names in one property array, picture names (regardless
// of letter case) or font ids; a picture name the engine would take for another picture's
// companion ("icon_1" beside "icon"); an automatic control without a control record of the
// same name in its form; a form name that begins with another form's name unless declared its
// variant; properties the engine rejects as unsupported ("Visible", "Enabled", "Gestures",
// "WantFocus" on any control or kind; "Min", "Max", "Page" on scroll bars; "InputMode",
// "Readonly", "PasswordChar" on edits, where kinds named by "EditKind" are edits and those
// named by "KindScroll" or "KindHScroll" scroll bars); and, with language files, a key equal
// to a word the engine translates as a keyword (every form, variant and kind name and the
// string values of AnchorX/Y, H/VAlignment, PictureH/VAlignment, Action, Appearance,
// Orientation, FormTemplate, DropdownForm, Kind*, ButtonKind, EditKind, ListKind,
// AnimationKind, Bind, type), because the engine looks every skin string up in the language
// table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/skin-compiler/LanguageFile.h"
#include "tools/skin-compiler/PictureFiles.h"
#include "tools/skin-compiler/Refusal.h"
#include "tools/skin-compiler/SkinSource.h"

namespace skin_compiler {

struct CompileOptions {
  std::vector<std::filesystem::path> language_files;
  CodePage language_code_page = CodePage::windows1252;
};

struct CompiledSkin {
  Engine engine = Engine::settings;
  std::vector<std::uint8_t> block;
  // Settings skins: the archive members after the block. Clock skins: "bin/N.bmp" and
  // "preview.bmp", relative to the block file's folder.
  std::vector<NamedFile> files;
  // Every file the compilation read: the source, its art, the language files.
  std::vector<std::filesystem::path> inputs;
};

struct CompileResult {
  std::optional<CompiledSkin> skin;  // none when refused
  Refusal refusal;
};

CompileResult compile_skin(const std::filesystem::path& source, const CompileOptions& options);
// A source held in memory: `file` names it in messages, art is found relative to `folder`.
CompileResult compile_skin_text(std::string_view xml, const std::string& file, const std::filesystem::path& folder,
                                const CompileOptions& options);

// The archive of a settings skin, its block stored as "<member_stem>.skin"; none when it
// would pass what zip's 32-bit sizes hold.
std::optional<std::vector<std::uint8_t>> skin_archive(const CompiledSkin& skin, const std::string& member_stem);

// Writes the skin's files for OUT (see OUTPUT above), making its folder when missing; each
// file is replaced whole (OutputFile.h). False with the refusal when a file cannot be
// written, or when anything but a regular file or a link stands where one goes: then none
// is written. OUT as the null device takes the skin (the archive, or the block) alone: no
// pictures are written beside it.
bool write_skin(const CompiledSkin& skin, const std::filesystem::path& out, Refusal& refusal);

}  // namespace skin_compiler
