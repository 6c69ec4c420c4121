// Lets other windows run during long operations, as much as the MultiTask setting allows.
#pragma once

void YieldMessages();
