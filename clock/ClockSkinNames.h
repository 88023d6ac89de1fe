// The names under which the clock's code reads its skin, in one place: the forms make their
// controls under them, and the skin holder demands every one of them of a skin before it
// takes it (clock_skin_requirements), so that a skin lacking one gives way to the default at
// load instead of ending the program when a form is made.
#pragma once

namespace clock_skin {

// The clock face, the form the program shows.
inline constexpr char16_t kFace[] = u"FormMain";

namespace face {
inline constexpr char16_t kDecore[] = u"frmDecore";
inline constexpr char16_t kBackground[] = u"btnBackground";
inline constexpr char16_t kWatch[] = u"frmWatch";
inline constexpr char16_t kTime[] = u"frmTime";
inline constexpr char16_t kDate[] = u"frmDate";
// Panels: the calendar and the alarm pop-up.
inline constexpr char16_t kCalendar[] = u"frmCalendar";
inline constexpr char16_t kPopup[] = u"FormEvent";
}  // namespace face

// Inside the pop-up.
namespace popup {
inline constexpr char16_t kDecore[] = u"frmDecore";
inline constexpr char16_t kTime[] = u"frmTime";
inline constexpr char16_t kMessage[] = u"frmMessage";
inline constexpr char16_t kRepeat[] = u"btnRepeat";
inline constexpr char16_t kClose[] = u"btnClose";
// A panel: the snooze panel.
inline constexpr char16_t kSnooze[] = u"FormSnooze";
}  // namespace popup

// Inside the snooze panel.
namespace snooze {
inline constexpr char16_t kDecore[] = u"frmDecore";
inline constexpr char16_t kTime[] = u"frmTime";
// A panel: the durations' buttons.
inline constexpr char16_t kDurations[] = u"pnlSnooze";
}  // namespace snooze

// The kinds of the calendar's cells.
namespace calendar {
inline constexpr char16_t kWorkDay[] = u"ButtonCalendarWorkDay";
inline constexpr char16_t kHoliday[] = u"ButtonCalendarHolidayDay";
inline constexpr char16_t kDay[] = u"ButtonCalendar";
inline constexpr char16_t kToday[] = u"ButtonCalendarActive";
}  // namespace calendar

}  // namespace clock_skin
