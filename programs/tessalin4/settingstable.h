#pragma once
// The program's settings pass: every module's loader and saver in the order start-up and exit
// run them.
#include "app/settingspass.h"

#include <cstddef>

extern const SettingsRow kSettingsTable[];
extern const std::size_t kSettingsTableSize;
