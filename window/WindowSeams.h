// Where the archive window's commands plug in as they are built: each hook runs
// one command on the window it is given. An empty hook leaves the command inert.
#pragma once

#include <QStringList>

#include <functional>

class TMDIChild;
class TdirOutline;

struct WindowCommandHooks {
    // Adds the selected file or directory of a directory tree (this window's or another's).
    std::function<void(TMDIChild&, TdirOutline& source)> addFromDirectoryTree;
    // "Extract" > "File/Dir" of the selection into the directory tree's current directory.
    std::function<void(TMDIChild&)> extractSelection;
    // Files and directories dropped from the file manager.
    std::function<void(TMDIChild&, const QStringList& files)> dropFiles;
};

WindowCommandHooks& WindowCommands();
