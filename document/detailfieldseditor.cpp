/*
 * Keeps one replaceable, process-wide function that edits a detail field set, so callers can open
 * the sheet without depending on the layer that supplies it.
 */
#include "document/detailfieldseditor.h"

#include <utility>

namespace {

DetailFieldsEditor &registered()
{
    static DetailFieldsEditor editor;
    return editor;
}

} // namespace

DetailFieldsEditor RegisterDetailFieldsEditor(DetailFieldsEditor editor)
{
    return std::exchange(registered(), std::move(editor));
}

bool HasDetailFieldsEditor()
{
    return static_cast<bool>(registered());
}

bool EditDetailFieldsSheet(QWidget *parent, DetailLevels &levels)
{
    return registered() ? registered()(parent, levels) : false;
}
