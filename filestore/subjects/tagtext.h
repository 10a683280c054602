#pragma once
// The tags of the job, a folder, a subject or a family as the job file keeps them: one text with the
// tags joined by TAB characters.
#include "document/storagetypes.h"

namespace gqv {

// The pieces between TABs; an empty text holds no tags.
TagSet SplitTags(const CString &text);
// The tags in set order joined by single TABs, none leading or trailing.
CString JoinTags(const TagSet &tags);

} // namespace gqv
