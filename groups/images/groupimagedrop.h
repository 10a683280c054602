#pragma once
// The group image lists as the images mode changes them: the images dragged out of the images view
// (the data the view writes under its clipboard format) and the edits of a group's list that a drop,
// a removal and the primary command make.
#include "model/groups/groupimages.h"
#include "platform/text/cstring.h"

#include <QByteArray>
#include <QList>

// A drag of images: the group the view showed (empty: none) and the image ids, in drag order.
struct ImageIdsDrop {
    CString sourceGroup;
    QList<CString> imageIds;
};

// Reads the data: the source group as a bare id, a 32-bit little-endian count, then that many bare
// ids. False when the bytes are not such data (short, damaged, or a count the bytes cannot hold);
// bytes after the last id are ignored.
bool ReadImageIdsDrop(const QByteArray &bytes, ImageIdsDrop &drop);

// The index of the image's first entry (ids compared with case); -1 when it has none.
int FindImage(const CGroupImages &images, const CString &imageId);

// Takes the first entry of each listed image out of `images`, in list order (an id listed twice
// takes two entries); answers how many entries went.
int RemoveFirstEntries(CGroupImages &images, const QList<CString> &imageIds);

// `images` with the listed images at the front, each once, in list order. An image the list already
// holds moves there with its description and reserved id, and is not kept again further back; the
// others come as new entries with empty texts.
CGroupImages WithImagesFirst(const CGroupImages &images, const QList<CString> &imageIds);

// Moves the entry at `index` to the front; the others keep their order.
void MoveToFront(CGroupImages &images, int index);
