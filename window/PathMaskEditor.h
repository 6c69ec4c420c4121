// The editor of the search mask list (desktop/PathMasks.h): the text editor form
// over "pathmask.lst".
#pragma once

class QWidget;

// Shows the list in the text editor; true when it was changed and saved.
bool EditPathMasks(QWidget* parent = nullptr);
