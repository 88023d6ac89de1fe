// Why the compiler refused a source: the file, the line (0 when the fault has no line, such as
// a file that cannot be read) and the reason, printed as one line "file:line: reason".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace skin_compiler {

// A name or text as the messages show it.
inline std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

struct Refusal {
  std::string file;
  int line = 0;
  std::string reason;

  std::string message() const {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + reason : file + ": " + reason;
  }
};

// Thrown inside the library only, so that a fault found deep in a check ends the compilation
// at once; the public functions turn it back into a returned Refusal.
class RefusalError final : public std::runtime_error {
 public:
  explicit RefusalError(Refusal refusal) : std::runtime_error(refusal.message()), refusal_(std::move(refusal)) {}
  const Refusal& refusal() const { return refusal_; }

 private:
  Refusal refusal_;
};

}  // namespace skin_compiler
