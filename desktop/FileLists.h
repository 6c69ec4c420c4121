// The desktop program's file-list builder: the engine's builder, with its
// progress shown where the frame directs status texts (the active archive
// window's status line; the platform yield runs after every entry).
#pragma once

#include "engine/file_list.h"

#include <QString>

#include <functional>

// Where ShowStatus sends its texts; set by the frame.
using StatusSink = std::function<void(const QString& text)>;
void SetStatusSink(StatusSink sink);
// Shows `text` through the sink; nothing without one.
void ShowStatus(const QString& text);

void BuildFileList(engine::FileList& list, const QString& directory, const QString& mask, bool recurse,
                   std::uint8_t attributes, const engine::ListRule& rule = {});
