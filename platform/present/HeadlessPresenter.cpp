/*
 * Start always succeeds and keeps nothing, so nothing is ever shown.
 */
#include "platform/present/HeadlessPresenter.h"

namespace platform::present {

bool HeadlessPresenter::start(DeviceScreen&, std::function<void()>, std::string&) { return true; }

}  // namespace platform::present
