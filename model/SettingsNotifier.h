#pragma once

// Told after the settings file was written, so the clock program can reload it. The
// settings program's model is the one notifier; the clock program reads settings and
// has none.
class SettingsNotifier {
 public:
  virtual ~SettingsNotifier() = default;
  virtual void notify_settings_changed() = 0;
};
