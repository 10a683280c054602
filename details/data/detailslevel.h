#pragma once
// The level of a details data page: whose detail fields it lists.
#include "model/details/detailsfields.h"

class CTheDocument;

enum class DetailsLevel { Subjects, Families, Folders };

// The document's field definitions of `level`.
CDetailsFields &LevelDetailFields(CTheDocument &document, DetailsLevel level);
