// A switch that knows which boolean user default it edits.
//
// Thread contract: main thread only.
#pragma once

#include <string>

#include "platform/uikit/UISwitch.h"

class SettingSwitch : public platform::UISwitch {
 public:
  using UISwitch::UISwitch;

  // The user-defaults key; empty when the switch is created.
  const std::string& setting_name() const { return settingName_; }
  void setSetting_name(std::string key) { settingName_ = std::move(key); }

 private:
  std::string settingName_;
};
