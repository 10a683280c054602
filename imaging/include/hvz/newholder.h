#pragma once
// A new image holder made with its contents in one call, for callers that make many: the holder that
// CoCreateInstance(CLSID_ImageHolder) followed by SetPicture, SetOffsetX/Y, SetZoom, SetTrimX/Y/On,
// SetMask, SetBackground, SetIdentity and SetProperty would give, without making a random identity
// first and without the change events of those setters (nothing holds the new item yet).
#include "imaging/include/hvz/holders.h"
#include "platform/com/unknown.h"

#include <QString>

// A named property of the new holder, as SetProperty(name, value) sets it. The name is referred to,
// not copied: a caller that makes many holders keeps one, and only each holder's own copy of it
// counts a reference.
struct ImageHolderProperty {
    const QString &name;
    const VARIANT *value = nullptr;
};

struct ImageHolderContents {
    IBitmap *picture = nullptr; // null: none, as with the mask and background
    IBitmap *mask = nullptr;
    IBitmap *background = nullptr;
    double offsetX = 0;
    double offsetY = 0;
    double zoom = 1.0;
    bool trimOn = false;
    double trimX = 0;
    double trimY = 0;
    const BYTE *identity = nullptr;                // kImageIdentityBytes given; null: a random one
    const ImageHolderProperty *property = nullptr; // null: none
};

// Null when a picture is not one of this component's, the class denies one of the interfaces those
// setters belong to (imaging/include/hvz/testing.h), or the property's value cannot be copied or its
// name opens with a byte-order mark: the caller then makes the holder call by call.
ComPtr<IImage> NewImageHolder(const ImageHolderContents &contents);
