/*
 * Checks that choose_driver walks the detected driver types from last to first, asks the factory
 * for each, and keeps the first driver whose initialize succeeds. A process-wide Trial is reset
 * before each case. TrialDriver logs every type it is asked to initialise and counts its
 * destructions, so each case can compare the order tried and confirm that failed drivers were
 * freed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/DriverSource.h"

namespace {

// Drivers that initialise or not by their type, and tell which were made, tried and let go.
struct Trial {
  std::vector<int> failing;
  std::vector<int> tried;
  int destroyed = 0;

  // One instance is shared by every TrialDriver, so the results outlive the drivers that
  // choose_driver destroys.
  static Trial& get() {
    static Trial trial;
    return trial;
  }
};

class TrialDriver final : public display::VideoDriver {
 public:
  explicit TrialDriver(int type) : type_(type) {}
  ~TrialDriver() override { ++Trial::get().destroyed; }
  bool initialize(HWND, const display::DisplayParameters&, const display::DetectionRecord& record) override {
    // The type is logged before the failure check, so a failing type still appears in the tried
    // order.
    Trial::get().tried.push_back(type_);
    record_ = record;
    for (int failing : Trial::get().failing)
      if (failing == type_) return false;
    return true;
  }
  display::Surface* begin_frame() override { return nullptr; }
  void present(unsigned) override {}
  void set_update_rect(const RECT&) override {}
  void wait_for_refresh() override {}

  int type() const { return type_; }

 private:
  int type_;
};

std::unique_ptr<display::VideoDriver> make_trial(int type) {
  // Type 2 has no driver. In the "passed over" case, {1, 2} tries only 1, and nothing made for 2
  // adds to tried or destroyed.
  if (type == 2) return nullptr;
  return std::make_unique<TrialDriver>(type);
}

TEST(DriverSourceTest, the_last_detected_driver_is_tried_first_and_failures_give_way_to_the_next) {
  struct Case {
    const char* name;
    std::vector<int> detected;
    std::vector<int> failing;
    std::vector<int> tried;
    int chosen;  // 0: none
  };
  const Case cases[] = {
      {"the last found wins", {1, 4, 9}, {}, {9}, 9},
      {"one failing", {1, 4, 9}, {9}, {9, 4}, 4},
      {"down to the first", {1, 4, 9}, {9, 4}, {9, 4, 1}, 1},
      {"all failing", {1, 4, 9}, {1, 4, 9}, {9, 4, 1}, 0},
      {"a type without a driver is passed over", {1, 2}, {}, {1}, 1},
      {"nothing detected", {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning a fresh Trial clears the tried list and destroyed count left by the previous case.
    Trial::get() = Trial{c.failing, {}, 0};
    display::DetectionRecord record;
    record.width = 123;
    auto driver = display::choose_driver(nullptr, display::DisplayParameters{}, record, c.detected, make_trial);
    EXPECT_EQ(Trial::get().tried, c.tried);
    if (c.chosen == 0) {
      EXPECT_EQ(driver, nullptr);
      // With nothing chosen, every driver made was freed. For example, "all failing" tries three
      // drivers and destroys three.
      EXPECT_EQ(Trial::get().destroyed, static_cast<int>(c.tried.size()));
    } else {
      ASSERT_NE(driver, nullptr);
      EXPECT_EQ(static_cast<TrialDriver&>(*driver).type(), c.chosen);
      EXPECT_EQ(driver->width(), 123) << "the driver starts from the detection record";
      // For example, "one failing" tries 9 then 4 and keeps 4, so exactly one driver is destroyed.
      EXPECT_EQ(Trial::get().destroyed, static_cast<int>(c.tried.size()) - 1) << "every failed driver is let go";
    }
  }
}

}  // namespace
