// The four reports of a skin that lacks what the code asks for. Each ends the program
// through the fatal-error routine, with the report's key as the place and its text as the
// message: a skin that cannot serve the program's forms leaves nothing sensible to show.
#pragma once

#include <string_view>

#include "base/Point.h"

namespace skinner {

// "Skin file {path} was invalid, but no check_version performed"
[[noreturn]] void report_no_skin(std::u16string_view path);
// "Skin file {path} has no kind {name}", under the key "report_no_form".
[[noreturn]] void report_no_kind(std::u16string_view path, std::u16string_view name);
// "Skin file {path} form {form} has no control {name}"
[[noreturn]] void report_no_control(std::u16string_view path, std::u16string_view form, std::u16string_view name);
// "Skin file {path} has no form {form} for workarea_size=W H. list of all forms:\n" and the
// form-choice report.
[[noreturn]] void report_no_form(std::u16string_view path, std::u16string_view form, const liba::Point& work_area,
                                 std::u16string_view form_list);

// Where reports go instead of os::fatal_error. Fuzz targets install one that throws, so that
// a damaged skin is one more input rather than the end of the run; a handler that returns
// still ends the program. Null restores the fatal-error routine. Returns the previous one.
using ReportHandler = void (*)(std::u16string_view key, std::u16string_view text);
ReportHandler set_report_handler(ReportHandler handler);

}  // namespace skinner
