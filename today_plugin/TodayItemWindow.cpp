#include "today_plugin/TodayItemWindow.h"

#include "skin/FormImpl.h"

namespace {

constexpr char16_t kSkinPath[] = u"%windows%\\BellwickToday.skin";

}  // namespace

TodayItemWindow::TodayItemWindow(HWND window) : skin_(skinner::create_skin_engine()) {
  // No language yet: the form reads the user's at its first refresh.
  skinner::load_skin(*skin_, kSkinPath, u"", skinner::FormImpl::get_screen_size(),
                     skinner::FormImpl::get_screen_size());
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
