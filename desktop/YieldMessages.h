// Lets other windows run during long operations, as much as the MultiTask setting allows.
#pragma once

void YieldMessages();
// Makes the platform's yield (used by the engine) this routine.
void InstallQtYield();
