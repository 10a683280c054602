#pragma once
// The import from disk dialog as the images mode makes it. Kept apart from the frame: the dialog's
// grid and the folder tree's drop target each declare the drop effects.
class CTheDocument;
class QWidget;
namespace ui {
class Dialog;
}

// The modeless, hidden import from disk dialog over the document, owned by `parent`.
ui::Dialog *MakeImagesFromDiskDialog(CTheDocument *document, QWidget *parent);
