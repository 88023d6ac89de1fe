#include "platform/present/HeadlessPresenter.h"

namespace platform::present {

bool HeadlessPresenter::start(std::string&) { return true; }

}  // namespace platform::present
