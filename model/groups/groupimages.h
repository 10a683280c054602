#pragma once
// The images of a group, in order: the first is the group photograph. Copies share the list until
// one of them changes.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

#include <QVector>

class CGroupImages {
public:
    struct IMAGE {
        CString ImageID;
        CString Description;
        CString ReservedID; // carried and stored
    };

    // The first entry, or an empty entry when there is none.
    IMAGE GetPrimary() const { return m_images.isEmpty() ? IMAGE() : m_images.first(); }
    std::vector<CString> GetImageIDs() const;
    bool HasImages() const { return !m_images.isEmpty(); }
    int GetCount() const { return m_images.size(); }
    const IMAGE &operator[](int index) const { return m_images[index]; }
    // Inserts before the index; the count as index appends.
    void Insert(int index, const IMAGE &image) { m_images.insert(index, image); }
    void Append(const CGroupImages &other) { m_images += other.m_images; }

private:
    QVector<IMAGE> m_images;
};

// Stored form: schema word, entry count, per entry its schema word, image id, description and
// reserved id. The reader appends to the list it is given.
void ReadGroupImages(Archive &ar, CGroupImages &images);
void WriteGroupImages(Archive &ar, const CGroupImages &images);
