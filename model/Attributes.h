// Typed values in the attributes of the settings documents (alarm list, settings,
// new-alarm defaults). Every value is stored as text; a reader leaves its target as it
// was when the attribute is missing or its text does not parse, so a record's defaults
// survive any damaged file.
#pragma once

#include <string>
#include <string_view>

#include "base/Xml.h"

void write_text_attribute(const os::XmlNode& node, std::u16string_view name, std::u16string_view value);
bool read_text_attribute(const os::XmlNode& node, std::u16string_view name, std::u16string& value);

// Written in decimal ("%d"); read as optional white space and sign, then digits, and
// whatever follows the digits is ignored.
void write_int_attribute(const os::XmlNode& node, std::u16string_view name, int value);
bool read_int_attribute(const os::XmlNode& node, std::u16string_view name, int& value);

// Written "true" or "false"; read only as the whole text "true", "false", "True",
// "False", "TRUE", "FALSE", "1" or "0".
void write_bool_attribute(const os::XmlNode& node, std::u16string_view name, bool value);
bool read_bool_attribute(const os::XmlNode& node, std::u16string_view name, bool& value);

// Written with six decimals ("%f"); read as digits, an optional fraction and an optional
// exponent.
void write_double_attribute(const os::XmlNode& node, std::u16string_view name, double value);
bool read_double_attribute(const os::XmlNode& node, std::u16string_view name, double& value);

// "%d" as wide text, the form every number of these documents is written in.
std::u16string decimal_text(int value);
