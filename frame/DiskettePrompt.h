// The engine's "insert diskette" prompt as a dialog with OK and Cancel.
#pragma once

void InstallQtDiskettePrompt();
