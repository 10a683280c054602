#pragma once
// The state behind an image holder's interface, for checks of what it owns.
#include "imaging/src/holders/imageholder.h"

inline const imaging::ImageHolder *holderState(const ComPtr<IImageHolder> &holder)
{
    return dynamic_cast<const imaging::ImageHolder *>(holder.get());
}
