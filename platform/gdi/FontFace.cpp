/*
 * Turns a logical font into a shared face and supplies the helpers the face makers use. realize
 * caches faces for the life of the process, keyed by the profile's test flag, height, boldness,
 * italics and the ASCII-lower-cased face name. Unless the test profile is active it tries a host
 * face first, and it falls back to the test face.
 */
#include "platform/gdi/FontFace.h"

#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/device/Device.h"

namespace platform::gdi {

// A nonzero height counts by its magnitude, so -16 and 16 both give 16. A height of 0 gives 12
// points at the screen's dpi: at 96 dpi, 96 * 12 / 72 = 16.
int requested_height(const LOGFONTW& font) {
  if (font.lfHeight != 0) return std::abs(font.lfHeight);
  return device::profile().screen_dpi * 12 / 72;
}

bool zero_width(char32_t code) {
  return code == 0x200B || code == 0x200C || code == 0x200D || code == 0x2060 || code == 0xFEFF;
}

std::shared_ptr<FontFace> FontFace::realize(const LOGFONTW& font) {
  bool test = device::profile().font == "test";
  std::u16string face;
  for (int i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i)
    face.push_back(font.lfFaceName[i] >= u'A' && font.lfFaceName[i] <= u'Z' ? font.lfFaceName[i] + 32
                                                                            : font.lfFaceName[i]);
  // The height stands for itself, except 0, which depends on the device's dpi.
  int height = font.lfHeight ? font.lfHeight : -requested_height(font);
  using Key = std::tuple<bool, LONG, bool, bool, std::u16string>;
  static auto* faces = new std::map<Key, std::shared_ptr<FontFace>>;
  // A weight of 600 or more counts as bold. At 96 dpi a height of 0 is keyed as -16, so it shares
  // its face with an explicit -16.
  Key key{test, height, font.lfWeight >= 600, font.lfItalic != 0, face};
  auto found = faces->find(key);
  if (found != faces->end()) return found->second;
  std::shared_ptr<FontFace> made = test ? nullptr : make_host_face(font);
  // Without host fonts text still lays out, in boxes.
  if (!made) made = make_test_face(font);
  // A failed host lookup is cached with the test face, so equal requests never ask the host again.
  faces->emplace(key, made);
  return made;
}

}  // namespace platform::gdi
