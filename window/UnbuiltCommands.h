// The archive window's commands that are not built yet: their menu entries stay
// greyed and their handlers do nothing. A command family that is built takes its
// handlers out of UnbuiltCommands.cpp into a file of its own.
#pragma once

#include <QSet>
#include <QString>

// Handler names ("Extract2Click") whose menu entries are greyed.
const QSet<QString>& UnbuiltCommands();
