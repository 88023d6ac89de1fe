// The question asked before an alarm of a series is changed or deleted: it shows the alarm as
// a summary (time, repetition, name, event icons) under a caption and a question, and
// answers "Yes" (the whole series), "No" (only the shown day) or "Cancel".
#pragma once

#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "model/Alarm.h"
#include "skin/Form.h"
#include "skin/controls/ControlButtonBase.h"
#include "skin/controls/ControlCheckBox.h"
#include "skin/controls/ControlFrame.h"
#include "skin/menu/ControlMenuItem.h"
#include "skin/menu/ControlMenuMain.h"

class FormMessageAlarmAction final : public skinner::Form {
 public:
  static constexpr std::u16string_view kYes = u"Yes";
  static constexpr std::u16string_view kNo = u"No";
  static constexpr std::u16string_view kCancel = u"Cancel";

  // The delete form: shows the model's alarm at that index (the caller passes a row it shows).
  FormMessageAlarmAction(skinner::Form* owner, skinner::Properties& properties, std::u16string_view caption,
                         std::u16string_view text, int alarm_index, const os::DateTime& date, bool three_answers);
  // The update form: shows the edited alarm.
  FormMessageAlarmAction(skinner::Form* owner, skinner::Properties& properties, std::u16string_view caption,
                         std::u16string_view text, const Alarm& alarm, const os::DateTime& date, bool three_answers);
  ~FormMessageAlarmAction() override;

  // "mitYes", "mitNo" and "mitCancel" set the answer and close the form.
  bool on_command(const std::u16string& command) override;
  // With three answers the menu key opens "mitYes" and "mitNo".
  bool on_menu_fill(skinner::Control* sender, skinner::MenuItemRecord& record) override;

  // "Yes", "No", "Cancel", or empty when the form was closed without an answer.
  std::u16string get_answer() const { return answer_; }
  const Alarm& alarm() const { return alarm_; }

  // The repetition line of the alarm: a translated text by its kind, numbered from the
  // kind's next date seen from `now`.
  static std::u16string periodicity_text(const Alarm& alarm, const os::DateTime& now, skinner::Properties& properties);

 private:
  // A soft-key item whose caption is the translation of its own key rather than of its id,
  // so that the two-answer form can label the cancel key "No".
  class KeyItem final : public skinner::ControlMenuItem {
   public:
    KeyItem(skinner::Container& container, std::u16string_view id, std::u16string_view caption_key, int order,
            std::u16string_view binding, bool sub_menu);
    std::u16string get_caption() override;

   private:
    std::u16string caption_key_;
  };

  FormMessageAlarmAction(skinner::Form* owner, skinner::Properties& properties, std::u16string_view caption,
                         std::u16string_view text, const Alarm* alarm, int alarm_index, const os::DateTime& date,
                         bool three_answers);
  void fill(std::u16string_view caption, std::u16string_view text, const os::DateTime& date);
  std::u16string translate(std::u16string_view key) const;

  bool three_answers_;
  std::u16string answer_;
  Alarm alarm_;
  skinner::ControlMenuMain menu_;
  KeyItem cancel_item_;
  KeyItem yes_no_item_;
  skinner::ControlButton caption_;
  skinner::ControlFrame text_;
  skinner::ControlFrame time_;
  skinner::ControlFrame periodicity_;
  skinner::ControlFrame subject_;
  skinner::ControlCheckBox signal_;
  skinner::ControlCheckBox say_time_;
  skinner::ControlCheckBox note_;
  skinner::ControlCheckBox note_none_;
};
