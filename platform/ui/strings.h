#pragma once
// The string table: texts that code cites by number. Each folder keeps its rows in its own
// `strings.inc` ({id, u"text"} per line, sorted by id); this folder's rows are built in and
// higher folders add theirs with RegisterStringTable from their start-up.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <cstddef>

namespace ui {

struct StringRow {
    UINT id;
    const char16_t *text;
};

// Ids of this folder's texts (see platform/ui/strings.inc).
constexpr UINT IDS_APPLICATION_TITLE = 57344;
constexpr UINT IDS_READY = 57345;
constexpr UINT IDS_OUT_OF_MEMORY = 61200;
constexpr UINT IDS_UNEXPECTED_ERROR = 61201;

// Adds `count` rows to the table; the rows must outlive the program. An id that is already there
// keeps its first text (a second, different text is logged).
void RegisterStringTable(const StringRow *rows, std::size_t count);

// The text of `id`; empty when no table has it.
CString LoadString(UINT id);
// False when no table has `id`.
bool HasString(UINT id);

} // namespace ui
