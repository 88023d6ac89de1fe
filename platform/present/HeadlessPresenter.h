// Shows nothing: the device's screen is still composed, and `bellwick-device shot` saves it.
#pragma once

#include "platform/present/Presenter.h"

namespace platform::present {

class HeadlessPresenter final : public Presenter {
 public:
  bool start(DeviceScreen& screen, std::function<void()> closed, std::string& error) override;
};

}  // namespace platform::present
