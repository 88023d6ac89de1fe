/*
 * Builds each report's text and passes it, with its key, to one private report routine. That
 * routine gives a handler installed by set_report_handler the first look and then ends the
 * program.
 */
#include "skin/core/SkinReports.h"

#include <string>

#include "base/Log.h"

namespace skinner {
namespace {

// Null until set_report_handler installs one; every report goes through it.
ReportHandler handler_in_use = nullptr;

[[noreturn]] void report(std::u16string_view key, const std::u16string& text) {
  // A handler that throws leaves before the fatal-error call; one that returns does not stop it.
  if (handler_in_use) handler_in_use(key, text);
  os::fatal_error(key, text);
}

}  // namespace

ReportHandler set_report_handler(ReportHandler handler) {
  const ReportHandler previous = handler_in_use;
  handler_in_use = handler;
  return previous;
}

void report_no_skin(std::u16string_view path) {
  std::u16string text = u"Skin file {";
  text.append(path).append(u"} was invalid, but no check_version performed");
  report(u"report_no_skin", text);
}

void report_no_kind(std::u16string_view path, std::u16string_view name) {
  std::u16string text = u"Skin file {";
  text.append(path).append(u"} has no kind {").append(name).append(u"}");
  report(u"report_no_form", text);
}

void report_no_control(std::u16string_view path, std::u16string_view form, std::u16string_view name) {
  std::u16string text = u"Skin file {";
  text.append(path).append(u"} form {").append(form).append(u"} has no control {").append(name).append(u"}");
  report(u"report_no_control", text);
}

void report_no_form(std::u16string_view path, std::u16string_view form, const liba::Point& work_area,
                    std::u16string_view form_list) {
  std::u16string text = u"Skin file {";
  text.append(path).append(u"} has no form {").append(form).append(u"} for workarea_size=");
  liba::append(text, work_area.x);
  text.append(u" ");
  liba::append(text, work_area.y);
  // With a work area of (240, 320) the text reads workarea_size=240 320. list of all forms: and
  // then the form list on the next line.
  text.append(u". list of all forms:\n").append(form_list);
  report(u"report_no_form", text);
}

}  // namespace skinner
