#pragma once
// The kinds of picture that pages ask the document's image cache for.

// The working picture of previews and drafts.
constexpr int kDraftPicture = 2;
// The picture of the screen, which the job store also prepares for reduced copies.
constexpr int kDisplayPicture = 4;
