/*
 * Tests the Picture painter one behaviour at a time: anti-aliased fills and strokes of shapes,
 * vertical gradients, blending over pixels already drawn, and drawing at 2x. A shape is a function
 * of a point that is negative inside, and the convex-polygon test checks this as a distance: -8 at
 * the middle of a 16-unit square. Each Picture is built from a size in design units and a scale,
 * so width() and at() count device pixels. The last of the first group of tests runs write_art_set
 * on every art set into a temporary folder and reads each PNG back with libpng.
 */
#include "tools/art/Painter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "tools/art/ArtSets.h"

namespace art {
namespace {

TEST(PainterTest, filled_rounded_rect_is_opaque_inside_clear_outside_and_blended_on_the_edge) {
  Picture picture(20, 20, 1);
  // rounded_rect takes the left, top, width, height and corner radius, so this square covers 2 to
  // 18 on both axes.
  picture.fill(rounded_rect(2, 2, 16, 16, 4), Paint::solid(rgb(0x204060)));
  EXPECT_EQ(picture.at(10, 10).a, 255);
  EXPECT_EQ(picture.at(10, 10).r, 0x20);
  EXPECT_EQ(picture.at(0, 10).a, 0);
  // The rounded corner leaves the corner pixel itself outside.
  EXPECT_EQ(picture.at(2, 2).a, 0);
  // A pixel that the edge halves is half covered, in the shape's own colour.
  Picture half(4, 4, 1);
  half.fill(rounded_rect(0, 0, 2.5, 4, 0), Paint::solid(rgb(0xFFFFFF)));
  // The edge at x = 2.5 splits pixel 2, which spans 2 to 3, in half, so coverage is about 0.5 ×
  // 255; the colour channel stays at full white while alpha carries the coverage.
  EXPECT_NEAR(half.at(2, 1).a, 128, 2);
  EXPECT_EQ(half.at(2, 1).g, 255);
}

TEST(PainterTest, stroke_leaves_the_middle_clear) {
  Picture picture(24, 24, 1);
  picture.stroke(rounded_rect(2, 2, 20, 20, 3), 2, Paint::solid(rgb(0x2F6FD6)));
  // The middle pixel is 10 units from every side, far outside a band 2 wide.
  EXPECT_EQ(picture.at(12, 12).a, 0);
  EXPECT_EQ(picture.at(12, 2).a, 255);
}

TEST(PainterTest, vertical_gradient_runs_from_top_to_bottom_colour) {
  Picture picture(1, 11, 1);
  // The gradient's ends sit on the centres of rows 0 and 10; row 5's centre, 5.5, is halfway, so
  // red is 0.5 × 200 = 100.
  picture.fill_all(Paint::vertical(rgb(0x000000), rgb(0xC8C8C8), 0.5, 10.5));
  EXPECT_EQ(picture.at(0, 0).r, 0);
  EXPECT_EQ(picture.at(0, 5).r, 100);
  EXPECT_EQ(picture.at(0, 10).r, 200);
}

TEST(PainterTest, translucent_paint_over_opaque_keeps_the_picture_opaque_and_mixes_colours) {
  Picture picture(2, 2, 1);
  picture.fill_all(Paint::solid(rgb(0x000000)));
  // White at alpha 128 over opaque black mixes to about 128/255 of white; an opaque picture stays
  // opaque.
  picture.fill_all(Paint::solid(rgb(0xFFFFFF, 128)));
  EXPECT_EQ(picture.at(1, 1).a, 255);
  EXPECT_NEAR(picture.at(1, 1).r, 128, 1);
}

TEST(PainterTest, double_scale_draws_the_same_shape_at_twice_the_size) {
  Picture single(10, 10, 1);
  Picture twice(10, 10, 2);
  for (Picture* picture : {&single, &twice}) picture->fill(circle(5, 5, 3), Paint::solid(rgb(0xFF0000)));
  ASSERT_EQ(twice.width(), 20);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Each 1x pixel covers a 2×2 block at 2x, so its alpha should be near the block's mean; 40
      // allows for edge pixels that sample the curve differently.
      int sum = twice.at(2 * x, 2 * y).a + twice.at(2 * x + 1, 2 * y).a + twice.at(2 * x, 2 * y + 1).a +
                twice.at(2 * x + 1, 2 * y + 1).a;
      EXPECT_NEAR(single.at(x, y).a, sum / 4.0, 40) << x << "," << y;
    }
  }
}

TEST(PainterTest, every_art_set_writes_readable_pngs_at_its_scales) {
  for (const ArtSet& set : art_sets()) {
    // The process id and set name keep concurrent runs and different sets out of each other's
    // folders.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("art-test-" + std::to_string(getpid()) + "-" + std::string(set.name));
    std::string error;
    ASSERT_TRUE(write_art_set(set, folder.string(), error)) << error;
    for (const ArtPicture& art : set.pictures()) {
      for (int scale : {1, 2}) {
        std::filesystem::path file = folder / (art.name + (scale == 2 ? "@2x.png" : ".png"));
        // A set drawn only at 1x must leave no @2x file behind.
        if (scale == 2 && !set.double_size) {
          EXPECT_FALSE(std::filesystem::exists(file)) << file;
          continue;
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        // Reading only the header is enough to check the size and the alpha channel.
        ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << file;
        EXPECT_EQ(image.width, static_cast<png_uint_32>(art.width * scale)) << file;
        EXPECT_EQ(image.height, static_cast<png_uint_32>(art.height * scale)) << file;
        EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA) << file;
        png_image_free(&image);
      }
    }
    // A failed ASSERT above returns early and leaves the folder in place.
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace art

namespace art {
namespace {

TEST(PainterTest, convex_polygon_is_inside_whichever_way_its_corners_turn) {
  for (bool reversed : {false, true}) {
    std::vector<std::pair<double, double>> corners = {{2, 2}, {18, 2}, {18, 18}, {2, 18}};
    // Reversing the corners turns the winding the other way; inside must stay negative either way.
    if (reversed) std::reverse(corners.begin(), corners.end());
    Shape square = convex_polygon(corners);
    EXPECT_LT(square(10, 10), 0) << reversed;
    EXPECT_NEAR(square(10, 10), -8, 1e-9) << reversed;
    EXPECT_GT(square(0, 10), 0) << reversed;
  }
}

}  // namespace
}  // namespace art
