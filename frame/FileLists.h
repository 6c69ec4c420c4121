// The frame's file-list builder: the engine's builder, with its progress shown
// in the active archive window's status line (the platform yield runs after
// every entry).
#pragma once

#include "engine/file_list.h"

#include <QString>

class TMainForm;

// The frame whose active archive window shows status texts; set by the frame.
void SetStatusFrame(TMainForm* frame);
// Shows Text in the active archive window's status line; nothing without one.
void ShowStatusInActiveWindow(const QString& text);

void BuildFileList(engine::FileList& list, const QString& directory, const QString& mask, bool recurse,
                   std::uint8_t attributes);
