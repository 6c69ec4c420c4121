// The one process-wide record of the configuration values and the window
// placement, read directly by the frame, the archive windows and the yield routine.
// Reading and writing the INI file are installed from outside (see the hooks).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TarvoSettings {
    // Configuration, section "Tarvo10", in the order they are written.
    uint8_t TestAfter = 1;          // 0 Never, 1 Prompt, 2 Allways
    uint8_t Extract_Overwrite = 2;  // 0 Allways, 1 Only if newer, 2 Prompt
    bool ShowComment = true;
    bool FileInformation = true;
    uint8_t Compression = 9;  // 1 Low, 3 Medium, 6 High, 9 Extra
    uint8_t MultiTask = 2;    // 0 None, 1 Low, 2 Medium, 3 High
    std::string FontName = "System";
    uint8_t FontSize = 10;
    bool recursedir = false;
    bool storepath = true;
    std::string DefOpenDir;
    std::string DefAddDir;
    uint8_t Encryption = 0;  // of entries added with a password: 0 traditional, 1 AES-256
    uint8_t ArchiveView = 0;  // how archive windows show the archive: 0 the tree, 1 the details view
    bool StoreLinks = false;  // the add dialogs store symbolic links as links

    // The external ZIP tester, run as TESTER -t OPTIONS ARCHIVE.
    std::string ExternalTester = "unzip";
    // Threads for the compression and expansion of many entries: 0 every core
    // the program may use, 1 all of it on the window's own.
    uint16_t Threads = 0;
    // An extraction that took at least this many seconds offers to open its
    // folder in the file manager; a negative value never does.
    int16_t OpenFolderAfter = 10;
    // The frame's toolbar is shown.
    bool ShowToolbar = true;

    // The archives opened last, the latest first (section "Recent").
    std::vector<std::string> RecentArchives;
    static constexpr std::size_t kRecentArchives = 8;

    // Window placement.
    int16_t MainX = 0;
    int16_t MainY = 0;
    int16_t MainWidth = 640;
    int16_t MainHeight = 480;
    int16_t MdiWidth = 594;
    int16_t MdiHeight = 380;
    int16_t Section0 = 270;
    int16_t Section1 = 165;
    bool MdiState = false;
    // The archive tree's share of the width beside the directory tree, per mille
    // (0: not yet saved, the first header section's width stands for it).
    int16_t ArchiveShare = 0;
};

TarvoSettings& Settings();

// Where the record comes from and goes to. Without hooks the defaults stay and
// nothing is written.
struct SettingsStore {
    std::function<void(TarvoSettings&)> loadSettings;
    std::function<void(const TarvoSettings&)> saveSettings;
    std::function<void(TarvoSettings&)> loadPlacement;
    std::function<void(const TarvoSettings&)> savePlacement;
};

SettingsStore& SettingsStorage();

void LoadSettings();
void SaveSettings();
void LoadPlacement();
void SavePlacement();
