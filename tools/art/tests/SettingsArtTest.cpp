#include "tools/art/SettingsArt.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace art::settings {
namespace {

const ArtPicture* find(const std::vector<ArtPicture>& pictures, const std::string& name) {
  for (const ArtPicture& picture : pictures)
    if (picture.name == name) return &picture;
  return nullptr;
}

// A second picture of one name would overwrite the first file without a word.
TEST(SettingsArtTest, every_picture_has_its_own_name_and_shows_something_at_both_scales) {
  std::set<std::string> names;
  for (const ArtPicture& art : pictures()) {
    EXPECT_TRUE(names.insert(art.name).second) << art.name;
    for (int scale : {1, 2}) {
      Picture picture(art.width, art.height, scale);
      art.draw(picture);
      bool drawn = false;
      for (int y = 0; y < picture.height() && !drawn; ++y)
        for (int x = 0; x < picture.width() && !drawn; ++x) drawn = picture.at(x, y).a > 0;
      EXPECT_TRUE(drawn) << art.name << " at " << scale << "x";
    }
  }
}

// The week page puts an alarm's mark with its left edge at half the mark's width (rounded
// down) plus the minute's share of the line less the mark's width; each hour tick must lie
// under the middle of a mark for that hour.
TEST(SettingsArtTest, the_hour_ticks_of_the_time_lines_lie_under_the_marks_of_those_hours) {
  const std::vector<ArtPicture> all = pictures();
  for (const char* name : {"timeline", "timeline_selected", "timeline_wide", "timeline_wide_selected"}) {
    const ArtPicture* art = find(all, name);
    ASSERT_NE(art, nullptr) << name;
    Picture line(art->width, art->height, 1);
    art->draw(line);
    // Above the groove, where only the ticks reach.
    const int row = art->height / 2 - 4;
    for (int hour = 3; hour < 24; hour += 3) {
      const int half = kTimeLabelWidth / 2;
      const int left = half + (art->width - 2 * half) * hour * 60 / 1440;
      const int middle = left + kTimeLabelWidth / 2;
      EXPECT_GT(line.at(middle, row).a, 200) << name << " " << hour << ":00";
      EXPECT_EQ(line.at(middle - 2, row).a, 0) << name << " " << hour << ":00";
      EXPECT_EQ(line.at(middle + 2, row).a, 0) << name << " " << hour << ":00";
    }
  }
}

}  // namespace
}  // namespace art::settings
