// The desktop program's message boxes and the Qt dialogs behind the platform's box hook.
#pragma once

#include <QString>

inline const char* const kProgramCaption = "Tarvo 1.8";
inline const char* const kErrorCaption = "Tarvo 1.8 [Error]";

void ErrorBox(const QString& text);
void NoticeBox(const QString& text);
// A box with the program's caption and the stop icon (the archive tools' failures).
void StopBox(const QString& text);
// A Yes/No question with the question icon; true for Yes.
bool AskYesNo(const QString& text, const QString& caption = QString::fromLatin1(kProgramCaption));

// Makes every box of the program (engine included) a real dialog.
void InstallQtMessageBoxes();
