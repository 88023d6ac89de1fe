// Where the fixture clock form's calendar sits, shared by the program that draws it and the
// tests that tap it.
#pragma once

namespace clock_form_fixture {

// Where the calendar sits in a form of the given design size, and its cells.
struct CalendarGrid {
  int left;
  int top;
  int cell_width;
  int cell_height;
};

inline CalendarGrid calendar_grid(int width, int height) {
  const bool small = width < 200;
  const int top = small ? 74 : 112;
  const int bottom = height - (small ? 28 : 36);
  const int cell_width = (width - 16) / 7;
  return {(width - cell_width * 7) / 2, top, cell_width, (bottom - top) / 7};
}

}  // namespace clock_form_fixture
