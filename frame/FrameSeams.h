// Places where parts built elsewhere plug into the frame.
#pragma once

#include <functional>

class QWidget;

// Shows the diskette formatter modally over the given parent.
using FormatterDialog = std::function<void(QWidget* parent)>;
FormatterDialog& FormatterDialogHook();
