// An integer point and its few helpers.
#pragma once

#include <algorithm>
#include <string>

#include "base/Text.h"

namespace liba {

struct Point {
  int x = 0;
  int y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

// Appends "x y" in decimal.
inline void append_point(std::string& text, const Point& point) {
  text += int_to_text(point.x);
  text += ' ';
  text += int_to_text(point.y);
}

}  // namespace liba

namespace os {

// Component-wise maximum and minimum.
inline liba::Point point_max(const liba::Point& a, const liba::Point& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

inline liba::Point point_min(const liba::Point& a, const liba::Point& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

}  // namespace os
