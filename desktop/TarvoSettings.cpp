/*
 * Holds the one settings record and the hooks that fill and store it; a load or save whose hook is
 * not set does nothing and leaves the record as it is.
 */
#include "TarvoSettings.h"

TarvoSettings& Settings() {
    static TarvoSettings settings;
    return settings;
}

SettingsStore& SettingsStorage() {
    static SettingsStore store;
    return store;
}

void LoadSettings() {
    if (SettingsStorage().loadSettings) SettingsStorage().loadSettings(Settings());
}

void SaveSettings() {
    if (SettingsStorage().saveSettings) SettingsStorage().saveSettings(Settings());
}

void LoadPlacement() {
    if (SettingsStorage().loadPlacement) SettingsStorage().loadPlacement(Settings());
}

void SavePlacement() {
    if (SettingsStorage().savePlacement) SettingsStorage().savePlacement(Settings());
}
