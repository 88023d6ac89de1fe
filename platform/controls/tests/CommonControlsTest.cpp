// Registering the date classes.
#include <gtest/gtest.h>

#include "platform/controls/tests/CommonControlsTestSupport.h"

namespace {

using namespace controls_test;

using CommonControlsTest = ControlsFixture;

// Each call here repeats the fixture's own registration. Only an 8-byte size is accepted, whatever
// the class bits, and the date classes may be asked for again and still answer TRUE. A size of 0,
// 4 or 12, or a null pointer, answers FALSE.
TEST_F(CommonControlsTest, only_the_eight_byte_structure_is_accepted_and_a_second_call_is_harmless) {
  struct Case {
    const char* name;
    DWORD size;
    DWORD classes;
    BOOL result;
  } cases[] = {
      {"the date classes", 8, ICC_DATE_CLASSES, TRUE},
      {"the date classes again", 8, ICC_DATE_CLASSES, TRUE},
      {"another group", 8, 0x4, TRUE},
      {"no size", 0, ICC_DATE_CLASSES, FALSE},
      {"a larger size", 12, ICC_DATE_CLASSES, FALSE},
      {"a smaller size", 4, ICC_DATE_CLASSES, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    INITCOMMONCONTROLSEX init{c.size, c.classes};
    EXPECT_EQ(InitCommonControlsEx(&init), c.result);
  }
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

// Each date class makes a child of the form whose class name reads back exactly as given. The
// program cannot take the class away: UnregisterClassW with a null instance fails with
// ERROR_ACCESS_DENIED.
TEST_F(CommonControlsTest, the_date_classes_are_the_devices_own_and_make_child_windows) {
  for (const char16_t* name : {MONTHCAL_CLASSW, DATETIMEPICK_CLASSW}) {
    HWND made = child(name, WS_BORDER, {0, 0, 100, 30});
    ASSERT_NE(made, nullptr);
    WCHAR class_name[32] = {};
    GetClassNameW(made, class_name, 32);
    EXPECT_EQ(std::u16string(class_name), std::u16string(name));
    EXPECT_EQ(GetParent(made), form_);
    EXPECT_FALSE(UnregisterClassW(name, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DestroyWindow(made);
  }
}

}  // namespace
