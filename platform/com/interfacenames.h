#pragma once
// The interface-name table: a readable name ("IBitmap") for an interface id, so that errors can say
// which interface failed. Platform enters its own interfaces; a component enters its interfaces from
// its start-up function. Safe to use from any thread.
#include "platform/com/guid.h"

#include <QString>

// Enters (or replaces) the name of an interface.
void RegisterInterfaceName(REFIID iid, const QString &name);

// The registered name of the interface; its registry form "{…}" when it has none.
QString InterfaceName(REFIID iid);
