// Where the archive window's commands plug in as they are built: each hook runs
// one command on the window it is given. An empty hook leaves the command inert.
#pragma once

#include <QStringList>

#include <functional>

class TMDIChild;

struct WindowCommandHooks {
    // "Edit Zip file comments", also run when an archive with a comment opens.
    std::function<void(TMDIChild&)> editZipComment;
};

WindowCommandHooks& WindowCommands();
