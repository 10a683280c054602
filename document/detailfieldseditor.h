#pragma once
// The detail fields sheet, which a higher layer registers: the job stores and the default-fields
// editor open it through here to edit a detail field set.
#include "model/details/details.h"

#include <functional>

class QWidget;

// Edits `levels` in place; true when the user confirmed.
using DetailFieldsEditor = std::function<bool(QWidget *parent, DetailLevels &levels)>;

// Registers the sheet (an empty editor removes it); answers the one it replaces.
DetailFieldsEditor RegisterDetailFieldsEditor(DetailFieldsEditor editor);
// Whether a sheet is registered.
bool HasDetailFieldsEditor();
// Runs the registered sheet; without one answers false (Cancel) and changes nothing.
bool EditDetailFieldsSheet(QWidget *parent, DetailLevels &levels);
