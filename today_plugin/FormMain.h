// The home-screen item's one line, the skin form "Main" of "BellwickToday.skin": the next
// alarm (subject and time), the number of alarms not yet dealt with, or the "no_alarms" text,
// read from the status file the clock program writes, in the language the user chose in the
// settings program and in the home screen's text colour. A tap, or the action key on the
// selected item, starts the clock program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Xml.h"
#include "skin/controls/ControlButton.h"
#include "skin/controls/ControlFrame.h"
#include "skin/core/SkinStore.h"
#include "today_plugin/FormMainToday.h"

class FormMain final : public FormMainToday {
 public:
  // A frame whose text colour the form gives; the colour outlives a reload of the skin.
  class FrameWithColor final : public skinner::ControlFrame {
   public:
    FrameWithColor(skinner::Container& container, std::u16string_view name, skinner::Mode mode);
    void set_colour(const skinner::Color& colour);
    void load() override;

   private:
    std::optional<skinner::Color> colour_;
  };

  // A button hit anywhere in its rectangle, whatever its looks (the item's button draws
  // nothing).
  class ButtonWithHit final : public skinner::ControlButton {
   public:
    using ControlButton::ControlButton;
    bool hit_test(const liba::Point& point) override;
  };

  FormMain(HWND window, skinner::Properties& properties);
  ~FormMain() override;

  // Everything the form reads of its skin: the form "Main" with its two controls and its
  // automatic controls.
  static skinner::SkinRequirements skin_requirements();

  void refresh() override;
  // Brings the words and the line up to date. The language file is read again only when the
  // "Language" setting changed, the status file only when the language or the file's time
  // stamp changed.
  void update();

  // The action key starts the clock program.
  bool on_key_down(int key) override;
  // "btnStatus" and "btnIcon" start the clock program.
  bool on_click_broadcast(skinner::Control* sender, const liba::Point& point) override;
  // The item stays where the home screen put it, at the skin's height.
  void place_window() override;

  // The home screen's text colour, opaque.
  skinner::Color today_text_color() const;

  // The language file of a "Language" setting: "%app_path%" at its start stands for the
  // program folder, an absolute path stays, anything else lies in the program folder. No
  // setting names the folder itself, which is no language: the choice then gives English.
  static std::u16string language_file(std::u16string_view setting);
  // The line for a status document (null when the file could not be read), with the
  // translations of "no_alarms" and "waste_alarms".
  static std::u16string status_text(const os::XmlNode& document, std::u16string_view no_alarms,
                                    std::u16string_view waste_alarms);

  FrameWithColor& status_frame() { return status_; }
  ButtonWithHit& status_button() { return button_; }

 private:
  FrameWithColor status_;
  ButtonWithHit button_;
  // The last "Language" setting read (an absent one reads as empty); none before the first.
  std::optional<std::u16string> language_setting_;
  // The status file's last-write time when it was last read (0: no file); none before the
  // first read.
  std::optional<std::uint64_t> status_time_;
};

// Starts the clock program with no command line; a failure is not reported.
void start_clock_program();
