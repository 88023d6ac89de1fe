#include <gtest/gtest.h>

#include <string>

#include "tools/art/ClockArt.h"

namespace art::summer {
namespace {

bool same(const Rgba& a, const Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

const ArtPicture* find(const std::vector<ArtPicture>& pictures, const std::string& name) {
  for (const ArtPicture& picture : pictures)
    if (picture.name == name) return &picture;
  return nullptr;
}

// The skin stretches these with 8-unit borders on every side; a change of colour inside the
// stretched band would come out smeared or banded.
TEST(ClockArtTest, stretched_pieces_are_flat_between_their_borders) {
  constexpr int kBorder = 8;
  const std::vector<ArtPicture> pictures = summer::pictures();
  for (const char* name : {"softkey", "softkey_pressed", "message"}) {
    const ArtPicture* art = find(pictures, name);
    ASSERT_NE(art, nullptr) << name;
    Picture picture(art->width, art->height, 1);
    art->draw(picture);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = kBorder + 1; x < picture.width() - kBorder; ++x)
        ASSERT_TRUE(same(picture.at(x, y), picture.at(x - 1, y))) << name << " column " << x << " row " << y;
    for (int y = kBorder + 1; y < picture.height() - kBorder; ++y)
      for (int x = 0; x < picture.width(); ++x)
        ASSERT_TRUE(same(picture.at(x, y), picture.at(x, y - 1))) << name << " row " << y << " column " << x;
  }
}

}  // namespace
}  // namespace art::summer
