#pragma once
// The texts of the groups layer's windows, registered with the window layer's string table on first
// use.
#include "platform/text/cstring.h"

CString GroupsString(unsigned int id);
// Registers the texts (done by GroupsString on first use), for the command prompts the menus show.
void RegisterGroupsStrings();
