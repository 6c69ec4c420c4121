// The program's own icon, built into it in every size the desktop asks for.
#pragma once

#include <QIcon>

QIcon ProgramIcon();
