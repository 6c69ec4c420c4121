// The settings record kept in the INI file, section "Tarvo10": the reading rules
// of each value and the hooks that load and save the record through the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

inline const char* const kSettingsSection = "Tarvo10";

// An INI integer: signed decimal, or hexadecimal after "0x" (any case); nothing
// for a missing, empty or unparsable text or one beyond 32 bits.
std::optional<int32_t> ParseIniInteger(const std::string& text);

// Makes LoadSettings, SaveSettings, LoadPlacement and SavePlacement use this file.
void InstallIniSettings(const std::string& iniPath);
// The INI file in use; empty before InstallIniSettings.
const std::string& IniPath();
// Files kept beside the INI file ("pathmask.lst", "win.ini").
std::string BesideIni(const std::string& fileName);
