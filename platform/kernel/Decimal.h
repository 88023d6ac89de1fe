// The numbers in the fields of the files the platform reads (the process table, the names of
// temporaries, the font cache).
#pragma once

#include <charconv>
#include <concepts>
#include <string_view>

namespace platform::kernel {

// A field that is a decimal number and nothing else, no sign; false when it is not, or when the
// number does not fit.
template <std::integral Number>
bool parse_decimal(std::string_view field, Number& out) {
  if (field.empty() || field[0] == '-') return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), out);
  return error == std::errc() && end == field.data() + field.size();
}

}  // namespace platform::kernel
