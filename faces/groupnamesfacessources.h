#pragma once
// What the faces model asks of the face-naming dialog about the job's subjects: their face pictures
// and the text that describes each. Both are asked for an empty key too.
#include <QImage>
#include <QList>
#include <QString>

class GroupNamesFacesImagesSource {
public:
    // A subject's face picture as detected, and the same face with a margin around it.
    struct FacePair {
        QImage face;
        QImage margined;
    };

    virtual ~GroupNamesFacesImagesSource() = default;
    // The face pictures of the subject with `key`; empty when there are none.
    virtual QList<FacePair> images(const QString &key) = 0;
};

class GroupNamesFacesDescriptionSource {
public:
    virtual ~GroupNamesFacesDescriptionSource() = default;
    // The text describing the subject with `key` in the faces table; empty when there is none.
    virtual QString description(const QString &key) = 0;
};
