#include "today_plugin/TodayItemWindow.h"

#include <cstdio>
#include <string>

#include "base/Log.h"
#include "base/Path.h"
#include "platform/kernel/Utf.h"
#include "skin/FormImpl.h"

namespace {

constexpr char16_t kSkinPath[] = u"%windows%\\BellwickToday.skin";

}  // namespace

std::unique_ptr<skinner::Properties> TodayItemWindow::load_skin() {
  std::unique_ptr<skinner::Properties> skin = skinner::create_skin_engine();
  // No language yet: the form reads the user's at its first refresh.
  skinner::load_skin(*skin, kSkinPath, u"", skinner::FormImpl::get_screen_size(),
                     skinner::FormImpl::get_screen_size());
  const std::u16string missing = skin->store().first_missing(FormMain::skin_requirements());
  if (missing.empty()) return skin;
  // The form would end the home screen's process at the missing record.
  const std::u16string message = u"BellwickToday: the skin " + os::expand_path_macros(kSkinPath) +
                                 u" cannot serve the item (no " + missing + u"), the item is left out\n";
  os::Log::get() << message;
  const std::string line = platform::utf16_to_utf8(message);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  skinner::destroy_skin_engine(std::move(skin));
  return nullptr;
}

TodayItemWindow::TodayItemWindow(HWND window, std::unique_ptr<skinner::Properties> skin) : skin_(std::move(skin)) {
  form_ = std::make_unique<FormMain>(window, *skin_);
}

TodayItemWindow::~TodayItemWindow() {
  // A window the home screen destroyed was let go of then (its handle may name another
  // window by now), so the form has none.
  const HWND window = form_->hwnd();
  form_.reset();
  skinner::destroy_skin_engine(std::move(skin_));
  if (window) DestroyWindow(window);
}
