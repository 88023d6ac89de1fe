// Shows nothing: the screen is still composed for shots and screen DCs.
#pragma once

#include "platform/present/Presenter.h"

namespace platform::present {

class HeadlessPresenter final : public Presenter {
 public:
  bool start(std::string& error) override;
};

}  // namespace platform::present
