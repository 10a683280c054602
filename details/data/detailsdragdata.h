#pragma once
// The block a details data page offers when its rows are dragged: the source folder id, the source
// family id (absent in the folders page's block), a 32-bit little-endian count, then that many
// object ids, each id stored bare (schema word and string).
#include "model/objectid.h"

#include <QByteArray>
#include <QList>

struct DetailsDragData {
    CString sourceFolder;
    CString sourceFamily;
    QList<CString> ids;
};

// The block of `data`; with `withFamily` false the family id is left out.
QByteArray WriteDetailsDragData(const DetailsDragData &data, bool withFamily = true);
// Reads a block written with the family id. The bytes may come from any program: false, with `data`
// emptied, when they are short, damaged, or announce more ids than the bytes left can hold; bytes
// after the last id are ignored.
bool ReadDetailsDragData(const QByteArray &bytes, DetailsDragData &data);
