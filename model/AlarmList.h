// The alarm list file: an XML document with the root "Alarms" and one "Alarm" element
// per record, in list order. The settings program reads and writes it, the clock
// program reads it.
#pragma once

#include <string_view>
#include <vector>

#include "model/Alarm.h"

inline constexpr std::u16string_view kAlarmListPath = u"%app_path%/alarms.ini";

// Empties the list, then appends every readable "Alarm" record of the file in file
// order; unreadable records and other elements are skipped. False, with the list
// empty, when the file is missing, is not well formed or has no "Alarms" root.
bool load_alarms(std::u16string_view path, std::vector<Alarm>& alarms);
// Replaces the file with the list as a whole; on failure the previous file stays as it
// was. False when it could not be written.
bool save_alarms(std::u16string_view path, const std::vector<Alarm>& alarms);
