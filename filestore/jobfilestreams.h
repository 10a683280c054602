#pragma once
// What the topics of a job file share in their stored form: the store word their streams start with,
// and the names of the streams that hold a topic's records inside its storage.
#include "platform/text/cstring.h"
#include "platform/types.h"

// The store word of version 1 that a topic's stream starts with.
constexpr WORD kStreamSchema = 0x0100;
// The stream of a topic's storage that holds its list of records.
inline const CString kList("@List");
// The stream of a topic's storage that holds its table of records.
inline const CString kTable("@Table");
