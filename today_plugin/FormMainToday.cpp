/*
 * Builds the home-screen item's base form over the item's window, with an item-specific window
 * implementation.
 */
#include "today_plugin/FormMainToday.h"

#include <memory>

#include "today_plugin/FormMainTodayImpl.h"

// The form's window implementation is made before the form and owned by it.
FormMainToday::FormMainToday(HWND window, skinner::Properties& properties, std::u16string_view form_name)
    : Form(std::make_unique<FormMainTodayImpl>(*this, window), nullptr, properties, form_name) {}

FormMainToday::~FormMainToday() = default;

void FormMainToday::refresh() {}
