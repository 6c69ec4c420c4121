// Starting outside programs: an argument vector, never a shell, so a path is one
// argument whatever spaces, quotes or ';' it holds.
#pragma once

#include <QStringList>

// Starts argv[0] (searched on PATH) with the rest as its arguments; false when it
// cannot be started. With wait, returns once it has ended, the event loop running
// meanwhile so that windows keep repainting; `exitStatus` then receives its exit
// status (128 + the signal when one ended it). Minimized has no meaning here.
bool RunProgram(const QStringList& argv, bool minimized, bool wait, int* exitStatus = nullptr);
