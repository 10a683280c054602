// CCompositePage: a subject's picture chosen by pose and view, the pose-view pairs the designs'
// picture holders ask for, and the images the page would show.
#include "composite/compositepage.h"

#include "composite/compositepageparts.h"
#include "document/document.h"
#include "imaging/include/hvz/holes.h"
#include "render/devices/componentcalls.h"
#include "render/composition/parsedparts.h"
#include "render/devices/renderitems.h"

using rendercalls::ForEachParsedPart;
using rendercalls::GetTextProperty;
using rendercalls::QueryOptional;

namespace {

constexpr char16_t kAlternativeSeparator = u'\t';

} // namespace

// Splits at tabs and keeps empty pieces: "a", tab, tab, "b" gives "a", "" and "b", and an empty
// text gives one empty piece. Callers skip the empty ones.
std::vector<CString> CCompositePage::alternatives(const CString &text)
{
    std::vector<CString> parts;
    int start = 0;
    // The loop runs one step past the last character so that the piece after the last tab is added
    // too.
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == kAlternativeSeparator) {
            parts.push_back(text.Mid(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Returns the first listed pose for which the subject has an image, as the pair of image key and
// pose. Both are empty if none has one, so the order of the list is the order of preference.
std::pair<CString, CString> CCompositePage::FindPoseImage(const CString &subjectId, const CString &poses)
{
    CTheDocument &document = *GetDocument();
    if (poses.Find(kAlternativeSeparator) < 0) {
        if (poses.IsEmpty())
            return {};
        const CString image = document.GetItemImageForPose(subjectId, poses);
        return image.IsEmpty() ? std::pair<CString, CString>() : std::make_pair(image, poses);
    }
    for (const CString &pose : alternatives(poses)) {
        if (pose.IsEmpty())
            continue;
        const CString image = document.GetItemImageForPose(subjectId, pose);
        if (!image.IsEmpty())
            return {image, pose};
    }
    return {};
}

// Works like FindPoseImage but looks the codes up in m_viewSets, so the result does not depend on
// a subject.
std::pair<CString, CString> CCompositePage::FindView(const CString &views)
{
    if (views.IsEmpty())
        return {};
    for (const CString &code : alternatives(views)) {
        if (code.IsEmpty())
            continue;
        const auto found = m_viewSets.find(code);
        if (found != m_viewSets.end())
            return {found->second, code};
    }
    return {};
}

// Pose image and view are searched separately and may come from different pairs. With (P1, V1) and
// (P2, V2), where only P2 has an image and both views exist, the result is P2's image with V1.
CCompositePage::SubjectImage CCompositePage::SelectSubjectImage(const CString &subjectId,
                                                                const std::vector<PoseViewPair> &pairs, bool keyNeeded)
{
    SubjectImage chosen;
    for (const PoseViewPair &pair : pairs) {
        std::tie(chosen.imageKey, chosen.pose) = FindPoseImage(subjectId, pair.first);
        if (!chosen.imageKey.IsEmpty())
            break;
    }
    for (const PoseViewPair &pair : pairs) {
        std::tie(chosen.view, chosen.viewCode) = FindView(pair.second);
        if (!chosen.view.IsEmpty())
            break;
    }
    // Without a pose image and a view, the subject's own image decides nothing but the key.
    if (chosen.imageKey.IsEmpty() && (keyNeeded || !chosen.view.IsEmpty())) {
        chosen.imageKey = GetDocument()->GetItemImage(subjectId);
        // Without any image a view found above is dropped as well, so the caller gets an entirely
        // empty choice.
        if (chosen.imageKey.IsEmpty())
            return {};
    }
    return chosen;
}

CCompositePage::PoseViewSet CCompositePage::CollectPoseViewPairs(IImage *design, const PoseViewPair &defaults)
{
    PoseViewSet pairs;
    if (!design)
        return pairs;
    const ComPtr<IImageRender> parts = CreateImageRenderItem(design, kWholeDesign);
    ForEachParsedPart(*parts, [&](const ComPtr<IImageParseItem> &, const ComPtr<IImageParseItem> &parent,
                                  const ComPtr<IImage> &item) {
        ComPtr<IImage> parentItem;
        ComCheck(parent->GetImage(parentItem.put()));
        // Only hole items that have a parent and are not labelled count as picture holders here.
        if (!parentItem || QueryOptional<ILabeledImageItem>(item) || !QueryOptional<IHoleItem>(item))
            return;
        // Each holder starts from the defaults, then its own "poses" and "views" properties are
        // read over them. The set keeps equal pairs once.
        PoseViewPair pair = defaults;
        GetTextProperty(*item, u"poses", pair.first);
        GetTextProperty(*item, u"views", pair.second);
        pairs.insert(pair);
    });
    return pairs;
}

void CCompositePage::CollectUsedImages(ImageKeySet &images, VisitedPages &visited)
{
    (void)visited;
    const PoseViewPair mainPair(m_mainPose, m_mainView);
    PoseViewSet pairs = CollectPoseViewPairs(GetPageDesign(false, 0, false).get(), mainPair);
    pairs.merge(CollectPoseViewPairs(GetMainBlockDesign(false).get(), mainPair));
    // The block design has its own defaults, the image pose and view, where the page and main
    // block designs use the main ones.
    pairs.merge(CollectPoseViewPairs(GetBlockDesign(false).get(), {m_imagePose, m_imageView}));
    const CIdSet subjects = GetDocument()->GetCompositeSubjects(m_compositeKey).all;
    for (const PoseViewPair &pair : pairs) {
        // Each pair is asked alone. In one joint request SelectSubjectImage would stop at the
        // first pose with an image and miss the images of the other pairs.
        const std::vector<PoseViewPair> request{pair};
        for (const CString &subject : subjects)
            images.insert(SelectSubjectImage(subject, request).imageKey);
    }
}
