#pragma once
// The composite page: one version of a composite of the job (its subjects seated in the cells of a
// composite page design) as a page. It is made with the composite key, the version key and an options
// text; it copies the version's settings and reads the composite's subjects once, at construction,
// and answers the page operations, the field values of its designs and the choice of each subject's
// picture by pose and view. Main thread only; its arrangements solve on workers of their own.
#include "composite/arrangement.h"
#include "composite/arrangementcache.h"
#include "composite/compositepageparts.h"
#include "document/storagetypes.h"
#include "imaging/include/hvz/holes.h"
#include "model/composite/composite.h"
#include "model/details/details.h"
#include "model/groups/rownames.h"
#include "model/idindex.h"
#include "render/infosources/fieldlookup.h"
#include "render/composition/imageholderitem.h"
#include "render/pages/page.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

class CItemInfoSource;
class CTemplateSet;
class DigestFeed;

struct CompositionState;

class CCompositePage : public CPage {
public:
    using ARRANGEMENT = CArrangement;
    using ARRANGEMENT_CACHE = CArrangementCache;

    // A subject's picture as a pose-view request resolved it: the image key (empty: none), the view
    // of the job's view sets, the pose alternative that gave the image (empty: the subject's own
    // image) and the view code that gave the view.
    struct SubjectImage {
        CString imageKey;
        CString view;
        CString pose;
        CString viewCode;
    };
    // (pose text, view text); either may list alternatives separated by tabs.
    using PoseViewPair = std::pair<CString, CString>;
    struct PoseViewLess {
        bool operator()(const PoseViewPair &a, const PoseViewPair &b) const;
    };
    using PoseViewSet = std::set<PoseViewPair, PoseViewLess>;

    // The scale and corner that take a page design to the page resize size; the corner is in the
    // design's units.
    struct ResizeTransform {
        double scaleX = 1;
        double scaleY = 1;
        double cornerX = 0;
        double cornerY = 0;
        int32_t units = 0;
        bool IsIdentity() const { return scaleX == 1 && scaleY == 1 && cornerX == 0 && cornerY == 0; }
    };

    // A subject in a block run with the pose and view its cell shows.
    struct BlockSubject {
        CString id;
        CString pose;
        CString view;
    };
    using SubjectRun = std::vector<BlockSubject>;
    // An arrangement's subject groups hashed by subject id, made once per build: the ordered map read
    // every level's node and id text for each subject.
    using SubjectGroup = std::pair<const CString, int32_t>;
    struct SubjectGroupId {
        const CString &operator()(const SubjectGroup *group) const { return group->first; }
    };
    using SubjectGroups = IdIndex<const SubjectGroup *, SubjectGroupId>;
    struct SubjectRuns {
        SubjectRun firstRow;
        SubjectRun lastRow;
        SubjectRun middle;
    };

    using HolderMap = std::map<PoseViewPair, ComPtr<IHoleItem>, PoseViewLess>;
    // A subject's holder items per pose-view pair and its filled design copies, per page mode.
    struct SubjectHolders {
        HolderMap area;           // the block design's picture holders
        HolderMap main;           // the main-block design's
        HolderMap page;           // the page design's, for a rotated subject
        ComPtr<IImage> block;     // the subject's filled block design
        ComPtr<IImage> mainBlock; // its filled main-block design; null without main-block areas
    };
    // Which cell a subject's block picture went to; {-1, -1}: none.
    struct PlacedSubject {
        INT32 counter = -1;
        INT32 group = -1;
    };

    class CMultipleItemsInfoSource;
    class CPageItemInfoSource;
    class BuildSubjectSource;

    // keys: the composite key and the version key (empty: the base version). The options text may
    // hold a "<resize>" element that overrides the version's page resize. `solve` is what the
    // arrangements run (the solver when empty). The document is required; its errors pass on.
    CCompositePage(CTheDocument *document, const std::pair<CString, CString> &keys, const CString &options,
                   ARRANGEMENT::SolveFunction solve = nullptr);
    ~CCompositePage() override;

    // ---- Page operations ----
    // MD5 of "compositepage/", the composite key, the version key and the resize text (UTF-16LE,
    // each followed by ","), then the rotated-subject index and ",".
    PageDigest GetDigest() override;
    std::set<INT32> GetPageTypes() override { return {kCompositePageType}; }
    // The chosen rotated subject; none without one.
    CObjectID GetOwnerID() override;
    CObjectID GetObjectID() override { return GetOwnerID(); }
    // The context object's name and ": " before the composite's name, else the composite's name and
    // " - " with the chosen subject's name, else the composite's name.
    CString GetDescription() override;
    CString GetDesignKey() override { return m_pageLayout; }
    // The page layout's name in the composite-page templates; a key they lack raises their error.
    CString GetDesignName() override;
    CString GetProductCode() override { return CString(u"[composite]"); }
    bool ShowsOwner() override { return true; }
    bool HasSelectedVariant() override { return m_rotation && m_rotatedIndex != -1; }
    bool IsCacheable() override { return !HasSelectedVariant(); }
    INT32 GetVariantCount() override { return m_rotation ? INT32(m_rotationList.size()) : 1; }
    INT32 GetVariantIndex() override { return m_rotation ? m_rotatedIndex : -1; }
    // While the page needs layout the choice is remembered; otherwise a new choice sets every built
    // composition state back to prepared.
    void SelectVariant(INT32 index) override;
    // A subject (type 2) of the rotation list, found by exact id; anything else changes nothing.
    void SelectVariantFor(const CObjectID &object) override;
    void ClearContextObject() override;
    void SetContextObject(const CObjectID &object) override;
    // In inches: the resize size, else the page design's; 0 x 0 without a design or in other units.
    hvzImage::THvzSize GetPageSize() override;
    // Lays the page out when it needs it, waits for its arrangements and answers the mode's built
    // composition; null once that mode failed. Build errors pass on (and fail the mode for good).
    ComPtr<IImage> GetComposition(INT32 mode) override;
    bool NeedsPreparation() override { return true; }
    // The screen's preparation without waiting: start makes the prepared design, pending and ready
    // say whether fill steps remain and whether the arrangements are done. They swallow every error
    // and answer at once (nothing, false, false) once the screen's composition failed.
    void StartPreparation() override;
    bool HasPendingFill() override;
    bool IsPrepared() override;
    // Waits for the arrangements, builds the screen's composition and runs every fill step; build
    // errors pass on.
    void FinishPreparation() override;
    // With page mode 0 and a subject number n from 1 to the number of featured subjects: the screen's
    // composition cut to subject n's cell; another number n other than 0 draws nothing. Otherwise the
    // page base's background. A failing draw raises its COM error.
    void DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record, const hvzImage::THvzFrame *frame,
                        const hvzImage::THvzRegion *region, INT32 flags, INT32 subjectNumber) override;
    // The page design's cut marks, moved with the page resize.
    CCutMarks GetCutMarks() override;
    bool GetPrintJobFlag() override { return true; }
    // The images of every subject of the composite for each pose-view pair its designs ask for.
    void CollectUsedImages(ImageKeySet &images, VisitedPages &visited) override;

    // ---- Field values ----
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

    // ---- Own operations ----
    // The state of the page mode, made on first use and kept.
    CompositionState &GetModeState(INT32 mode);
    // The arrangement of a subject group, made on first use over the page's cache and kept.
    ARRANGEMENT *GetArrangement(INT32 group);

    // Copies the build settings of the version; a changed design key or resize drops its cached
    // pictures, and changes that alter the layout make the page need layout again.
    void ApplyVersionSettings(const CCompositeVersion &version);
    // The featured, unfeatured and rotation lists, home folders and folder groups.
    void LoadSubjects(const CCompositeVersion &version);
    // {1, 1, 0, 0} without a resize text; else the page design of the orientation (0 plain, 1
    // rotated) fitted (fit mode 1), filled (2) or stretched (other) into the resize size.
    ResizeTransform PageResizeTransform(INT32 orientation);
    static CString MakeBlockCellName(INT32 counter, INT32 group);
    static CString MakeFeaturedName(INT32 n);
    // The "usage" test of a design item ("a/b") in a build mode.
    bool ItemUsageApplies(IImage *item, INT32 buildMode) const;

    // ---- Building the composition ----
    // Whether every arrangement the page uses is done (main; with rotation also the second and the
    // group arrangements) and the first failure message.
    struct ArrangementStatus {
        bool finished = false;
        CString message;
    };
    // Build modes: the plain page, the rotated page for the chosen subject, the plain page of a
    // design with rotated variants without a chosen subject.
    enum : INT32 { PlainBuild = 0, RotatedBuild = 1, UnchosenBuild = 2 };
    INT32 GetBuildMode() const;
    // The state's composition as far as it is built. Without `wait`, unfinished arrangements give
    // the prepared design (made once); with it the build waits for them. Null once the state failed
    // (a failed arrangement fails it). Any error fails the state for good and passes on.
    ComPtr<IImage> RequestComposition(CompositionState &state, bool wait);
    ArrangementStatus GetArrangementStatus();
    // Asks `question` of the screen composition once its layout is prepared and it can be had
    // without waiting; false before then, once its build failed, or when preparing throws.
    bool askScreenComposition(const std::function<bool()> &question);
    void WaitForArrangements();
    // The build sequence of the page's build mode, from a fresh prepared design to filled cells,
    // boards, main blocks and name texts, with the job's stored adjustments of the page's version.
    void BuildComposition(CompositionState &state);
    // The state's composition made afresh: a copy of the page design with the items its usage texts
    // and subjects leave out removed, its fields filled from the source, and the pose-view pairs of
    // the designs' holders collected. No page design raises E_FAIL.
    void PrepareComposition(CompositionState &state, CInfoSource *source, INT32 buildMode);
    // Removes the design-only items of the composition and names each unnamed item by its source
    // identity ("<32 hex digits>/<n>") or "misc/<n>".
    void NameUnnamedItems(CompositionState &state);
    // The source identity as NameUnnamedItems writes it: 32 upper-case hexadecimal digits.
    static CString FormatSourceId(const GUID &id);

    // ---- Placing areas, cells and boards ----
    // Replaces the composition's areas by named holders: block areas by the arrangement's cells
    // (scattered when randomize is set) and boards, main-block, featured and unfeatured areas by one
    // holder each, and in the rotated build the page's bitmap holders by one holder per pose and
    // view. Raises E_FAIL without block areas and E_UNEXPECTED when the placements do not match.
    void PlaceAreas(CompositionState &state, ARRANGEMENT &arrangement, INT32 buildMode);
    // The subject's filled block design into the next cell of its group (`groups`, the arrangement's);
    // `counters` is shared by one build, `cellPositions` (the first position of each item name) is
    // read once per build.
    void FillBlock(CompositionState &state, const BlockSubject &entry, const SubjectGroups &groups,
                   std::map<INT32, INT32> &counters, const NamePositions &cellPositions);
    // The board design filled from the source into every board holder. E_FAIL without the design.
    void PlaceBoards(CompositionState &state, CInfoSource *source);
    // The rotated subject's page holders into the shared bitmap holders of their pose and view.
    void SetRotatedSubjectBitmaps(CompositionState &state, const CString &subjectId);
    // The rotated subject's filled main-block design into every main-block holder.
    void PlaceMainBlocks(CompositionState &state, const CString &subjectId);
    // The frame of the subject's cell in the screen's composition; {2, 0, 0, 1 x 1, 0} when it has
    // none or the composition cannot say.
    hvzImage::THvzFrame GetSubjectCellFrame(const CString &subjectId);

    // ---- Name texts ----
    // The largest character height of the block design's texts relative to its height (over its
    // height in lines for a text of automatic height); 0 without text. E_FAIL without the design.
    double MeasureBlockText();
    // The unfeatured subjects' names in every unfeatured area; nothing when the measure is 0.
    // `positions`, when given, is the first position of each item name of the composition.
    void FillUnfeaturedTexts(CompositionState &state, INT32 choice, const NamePositions *positions = nullptr);
    // The placed subjects' names row by row, each row led by the area's row label, in every
    // featured area. `choice` 1 takes the text height from the second arrangement, else the main.
    // `positions`, when given, is the first position of each item name of the composition.
    void FillFeaturedTexts(CompositionState &state, INT32 choice, const NamePositions *positions = nullptr);
    // With the same-size bit of the layout word: every subject's name text at the largest size at
    // which each subject's fits. A rotated text frame throws IllegalMappingParameter.
    void EqualizeTextSizes(CompositionState &state, INT32 choice);
    // The subjects of the state's cells in row order, an empty id between rows; `rows` their number.
    static std::vector<CString> FeaturedSubjectList(const CompositionState &state, INT32 &rows);

    // ---- Layout pass ----
    // Reads the designs into the area sets and starts the arrangements. Any failure leaves the page
    // needing layout: false, or the exception passed on when `rethrow` is set.
    bool PrepareLayout(bool rethrow);
    // The block areas of the plain (pass 0) or rotated (pass 1) page design, their holes and options,
    // the subject groups their "Grouping" names make, and the pass's block subject runs.
    void ReadDesignAreas(INT32 pass, ARRANGEMENT::AREA_SET &areas);
    // Whether a grouping name designates a featured subject: its folder group or a label.
    bool NameMatches(const CString &name);
    // The subjects split into first-row, last-row and middle runs, each in the version's sort order.
    SubjectRuns SplitSubjectRows(const CIdSet &subjects);
    // The candidates the name designates through its folder group, the composite's labels and the
    // labels of the job or of the composite's folders.
    CIdSet SubjectsMatchingName(const CIdSet &candidates, const CString &name);

    // ---- Design pictures (null when the template sets lack the key) ----
    // The page design of the orientation, resized to the page resize text when asked; print for
    // page mode 2.
    ComPtr<IImage> GetPageDesign(bool resized, INT32 orientation, bool print);
    ComPtr<IImage> GetBlockDesign(bool print);
    ComPtr<IImage> GetMainBlockDesign(bool print);

    // ---- Subject pictures by pose and view ----
    // The first pair whose pose gives an image (else the subject's own image), with the first pair's
    // view that the job's view sets know; nothing when the subject has no image. Without `keyNeeded`
    // the key may stay empty where only the subject's own image would give it (the rest is the same).
    SubjectImage SelectSubjectImage(const CString &subjectId, const std::vector<PoseViewPair> &pairs,
                                    bool keyNeeded = true);
    // (image key, pose name) of the first pose alternative the subject has an image for.
    std::pair<CString, CString> FindPoseImage(const CString &subjectId, const CString &poses);
    // (view, view code) of the first alternative that is a view code of the job.
    std::pair<CString, CString> FindView(const CString &views);
    // The (poses, views) that the design's picture holders ask for, the default for those without.
    PoseViewSet CollectPoseViewPairs(IImage *design, const PoseViewPair &defaults);

    // ---- Field-value steps ----
    // Whether the label names one subject (of the composite, else of the job or the single folder);
    // when it does, `found` is that subject's answer.
    bool LookupLabel(const CString &label, const CString &field, UINT32 flags, VARIANT *value, int kind, bool &found);
    bool GetSubjectValue(const CString &subjectId, const CString &field, UINT32 flags, VARIANT *value, int kind);
    // A holder item of the image's picture with its mask, background and placement, as VT_UNKNOWN.
    bool GetPictureValue(const CString &imageKey, VARIANT *value);

    // ---- Subject holders ----
    // Fills the area holders of the next featured subject that has empty ones (the first call only
    // starts); false once every subject is done. A subject whose fill fails is passed over.
    bool FillStep(INT32 *progress) override;
    // Fills the empty area holders of the subject in page mode 0 with reduced pictures; true when
    // it filled one.
    bool FillSubjectHolders(const CString &subjectId, INT32 budget);
    // The subject's holder record of the state's page mode, made on first use: its holder items and
    // filled design copies; page and main holders (and in mode 2 the area holders) are bound at once.
    // A failure keeps no record and leaves none of its holders bound.
    SubjectHolders &GetSubjectHolders(CompositionState &state, const CString &subjectId, const PoseViewPair &pair);
    // A new holder item per key pair, identified by the page, the subject and its picture.
    HolderMap CreatePartHolders(const CString &subjectId, const char *part, const PoseViewSet &keys);
    // Fills the design copy's texts for the subject and gives each of its picture holders the shared
    // holder item of its pose-view pair, made when missing. `design` is a fresh copy of `block` that
    // only the caller holds; `block` has its holders at the same positions.
    void FillBlockDesign(const CString &subjectId, const char *part, bool final, IImage *block, IImage *design,
                         HolderMap &holders, const PoseViewPair &defaults);
    // A picture holder of the job image with the placement; reduced to `budget` pixels unless it is
    // -1. Null when the image has no picture.
    ComPtr<IImage> LoadSubjectPicture(const CString &imageKey, const PicturePlacement &placement, bool reduced,
                                      INT32 budget);
    static CString MakeBitmapHolderName(const CString &pose, const CString &view);
    // Disconnects the access events of the state's bound holders (page and main; area in page mode 2)
    // and forgets its records.
    void ReleaseSubjectHolders(CompositionState &state);
    // The image's crop scaled to the relative heights of the featured subjects' pictures for the pair.
    PicturePlacement GetSubjectPlacement(const CString &imageKey, const PoseViewPair &pair);

    // ---- Read by the builder and the tests ----
    const std::vector<CString> &GetFeaturedSubjects() const { return m_featured; }
    const std::vector<CString> &GetUnfeaturedSubjects() const { return m_unfeatured; }
    const std::vector<CString> &GetRotationList() const { return m_rotationList; }
    const std::map<CString, CString, IdLess> &GetHomeFolders() const { return m_homeFolders; }
    const std::map<CString, CIdSet, NoCaseLess> &GetFolderGroups() const { return m_folderGroups; }
    bool NeedsLayout() const { return m_needsLayout; }
    bool IsLaidOut() const { return m_laidOut; }
    bool HasRotation() const { return m_rotation; }
    bool HasMainBlock() const { return m_mainBlock; }
    // Pixels of one reduced subject picture; -1 without featured subjects.
    INT32 GetPictureBudget() const { return m_pictureBudget; }
    // The featured subjects in cell-filling order of the plain (false) or rotated (true) page.
    const SubjectRun &GetBlockSubjects(bool rotated) const { return m_blockSubjects[rotated]; }

protected:
    // The end of a layout pass: the rotation flag as the designs say, no rotated subject, the page
    // laid out, then a choice made while it needed layout applied.
    void FinishLayout(bool rotation);

private:
    static constexpr INT32 kCompositePageType = 2;
    static constexpr DWORD kSubjectObject = 2;
    static constexpr size_t kPageDesignCount = 8;
    static constexpr INT32 kScreenMode = 0;

    CTemplateSet *templateSet(int position);
    void releasePageDesigns();
    // The text split at every tab, empty parts kept.
    static std::vector<CString> alternatives(const CString &text);
    // The subject at the rotated-subject index when rotation is in force; null for none.
    const CString *rotatedSubject() const;
    ComPtr<IImage> resizedCopy(IImage *base, const ResizeTransform &transform);
    ComPtr<IImage> blockDesign(std::array<ComPtr<IImage>, 2> &cache, const CString &key, bool print);
    // The folder-chain, job-detail, document and page-base end of a lookup without an object.
    bool lookUpChain(const CString &field, UINT32 flags, VARIANT *value, int kind);
    void makeDetailsReady();
    CString compositeName();
    void runLayout();
    void cacheBoardDesign();
    // Disconnects whichever of the record's holders are bound.
    void releaseHolderEvents(const SubjectHolders &record);
    // BuildComposition; a failure drops the holder records the build made.
    void buildWhole(CompositionState &state);
    // The subjects a name designates among the candidates (null: the featured subjects), the search
    // stopping at the first when `first` is set.
    CIdSet subjectsNamed(const CString &name, const CIdSet *candidates, bool first);
    void appendRuns(const SubjectRuns &runs, bool rotated);
    // The groups of the areas' grouping names, maps C and D, the row counts of single-area groups
    // and the pass's block subject runs.
    void groupSubjects(bool rotatedPass, ARRANGEMENT::AREA_SET &areas);
    // The arrangement choices of the unfeatured, featured and same-size text steps.
    struct TextChoices {
        INT32 unfeatured;
        INT32 featured;
        INT32 equalize;
    };
    // One build sequence: prepared design, areas, names, stored adjustments, boards, the chosen
    // subject's bitmaps and main blocks (the rotated place; none: the static place), the block
    // subjects (the chosen subject's first entry left out when `skipChosen`), then the name texts.
    void buildSequence(CompositionState &state, CInfoSource *source, INT32 buildMode, ARRANGEMENT &arrangement,
                       const SubjectRun &subjects, const CString *chosen, bool skipChosen, const TextChoices &texts);
    void applyTweaks(CompositionState &state, bool rotatedPlace);
    // Adds the subject's detail values as the holder identities digest them, read once per build.
    void feedSubjectDetails(DigestFeed &feed, const CString &subjectId);
    // The identity of a holder or name text the build shares: the page digest, the details of the
    // subjects it lists, the holder digest tail, then the featured area's number after the first.
    void identifyHolder(IImage *holder, const char *name, const PoseViewPair &pair,
                        const std::vector<CString> &detailsOf = {}, INT32 area = 0);
    // A picture holder of a block design: its container, the positions from the design down to it,
    // and the poses and views it names (none: the defaults).
    struct BlockHolder {
        ComPtr<IImageItems> container;
        ComPtr<IImage> item;
        std::vector<LONG> path;
        std::optional<CString> poses;
        std::optional<CString> views;
    };
    // The picture holders of the design in parse order; true when its copies, filled as the build
    // fills them, have them at the same positions (no holder shown through another, no labeled item
    // or page area whose fill could show more).
    static bool blockHolders(IImage *design, std::vector<BlockHolder> &holders);
    // Those of a block design read once per build; null outside a build or when its copies may differ.
    const std::vector<BlockHolder> *keptBlockHolders(IImage *design);
    // The second arrangement for choice 1, else the main one.
    ARRANGEMENT &chosenArrangement(INT32 choice);
    const SubjectRuns &runsOf(const CIdSet &subjects);

    CString m_compositeKey;
    CString m_versionKey;
    INT32 m_contextType = 0;
    CString m_contextId;
    CCompositeVersion m_version;
    ImageViewSets m_viewSets;
    CString m_imagePose;
    CString m_imageView;
    CString m_mainPose;
    CString m_mainView;
    bool m_laidOut = false;
    CString m_singleFolder;
    CDetails m_folderDetails;
    CDetails m_jobDetails;
    bool m_detailsReady = false;
    infosource::FolderChain m_folderChain;
    CString m_pageLayout;
    CString m_blockLayout;
    CString m_mainBlockLayout;
    CString m_boardLayout;
    CString m_pageResize;
    bool m_resizeOption = false; // the options text set the page resize
    INT32 m_boardPlace = 0;
    bool m_keepRotatedWithRest = false;
    bool m_placeBottomUp = false;
    bool m_noImageBackground = false;
    bool m_relativeHeights = false;
    bool m_randomize = false;
    WORD m_layoutFlags = 0;
    double m_overlapX = 0;
    double m_overlapY = 0;
    double m_headPosition = 0;
    double m_feetPosition = 0;
    INT32 m_randomizeSeed = 0;
    double m_randomizeMaxX = 0;
    double m_randomizeMaxY = 0;
    // Page designs at print + 2 × orientation + 4 × resized; block, main-block and board by print.
    std::array<ComPtr<IImage>, kPageDesignCount> m_pageDesigns;
    std::array<ComPtr<IImage>, 2> m_blockDesigns;
    std::array<ComPtr<IImage>, 2> m_mainBlockDesigns;
    std::array<ComPtr<IImage>, 2> m_boardDesigns;
    CItemsSet m_objects;
    std::vector<CString> m_featured;
    std::vector<CString> m_unfeatured;
    std::vector<CString> m_rotationList;
    std::map<CString, CString, IdLess> m_homeFolders;
    std::map<CString, CIdSet, NoCaseLess> m_folderGroups;
    INT32 m_nextFill = -1;
    ARRANGEMENT::SolveFunction m_solve;
    ARRANGEMENT_CACHE m_arrangementCache;
    ARRANGEMENT m_mainArrangement;
    ARRANGEMENT m_secondArrangement;
    std::map<INT32, std::unique_ptr<ARRANGEMENT>> m_groupArrangements;
    bool m_needsLayout = true;
    bool m_rotation = false;
    bool m_mainBlock = false;
    INT32 m_rotatedIndex = -1;
    INT32 m_pendingIndex = -1;
    // The page digest and the page resize and variant index it was computed for (the keys do not
    // change): the holders of a build each ask for it.
    struct DigestMemo {
        CString pageResize;
        INT32 rotatedIndex = -1;
        PageDigest digest;
    };
    std::optional<DigestMemo> m_digestMemo;
    // Where a build keeps the bytes an object's details digest to in its memo's byte store; no
    // bytes until they are first read.
    struct KeptBytes {
        size_t at = 0;
        std::optional<size_t> size;
    };
    // What a build keeps of one subject, in one entry found by one search: its detail bytes, which
    // it digests for the subject's holders and again for every name text that lists the subject,
    // and its source, which its block copy and every name text listing it ask the same fields. Each
    // is made when first needed.
    struct SubjectMemo {
        SubjectMemo();
        ~SubjectMemo();
        KeptBytes details;
        std::unique_ptr<BuildSubjectSource> source;
    };
    // What a build reads once: each subject's memo, each folder's detail bytes (the holders of all
    // its subjects digest them) and the picture holders of each block design. The kept bytes follow
    // one another in one store, read in the order they were kept when a name text lists them all.
    struct BuildMemo {
        BuildMemo();
        ~BuildMemo();
        std::string bytes;
        std::unordered_map<IdKey, SubjectMemo, IdHash, IdEqual> subjects;
        std::unordered_map<IdKey, KeptBytes, IdHash, IdEqual> folders;
        std::map<IImage *, std::optional<std::vector<BlockHolder>>> holders;
    };
    BuildMemo *m_buildMemo = nullptr;
    // The subject's source of the running build; null outside a build.
    CInfoSource *buildSubjectSource(const CString &subjectId);
    INT32 m_pictureBudget = -1;
    std::array<SubjectRun, 2> m_blockSubjects;
    // The members of each grouping name and the runs of each subject set during one layout pass:
    // both page designs usually group alike.
    std::map<CString, CIdSet> m_passMembers;
    std::map<CIdSet, SubjectRuns> m_passRuns;
    // The grouping of the page design read last in the layout pass: its areas' grouped flags and
    // names, and the area set and runs they gave. The other design usually names the same groups.
    struct PassGrouping {
        std::vector<std::pair<bool, std::set<CString>>> names;
        ARRANGEMENT::AREA_SET made;
        SubjectRun subjects;
    };
    std::unique_ptr<PassGrouping> m_passGrouping;
    std::map<INT32, CompositionState> m_states;
    // The featured subjects' (subject, image key) per pose-view pair, for relative heights.
    std::map<PoseViewPair, std::vector<std::pair<CString, CString>>, PoseViewLess> m_placementImages;
};

// The build record of one page mode of a composite page. Build states: 0 not started, 1 prepared,
// 2 built, -1 failed for good.
struct CompositionState {
    enum : INT32 { Failed = -1, NotStarted = 0, Prepared = 1, Built = 2 };
    INT32 mode = 0;
    INT32 buildState = 0;
    ComPtr<IImageItems> composition;
    CCompositePage::PoseViewSet pagePairs;
    CCompositePage::PoseViewSet areaPairs;
    CCompositePage::PoseViewSet mainPairs;
    // Keyed by ids with their rank worked out once: each cell's subject is looked up in both.
    std::map<IdKey, CCompositePage::SubjectHolders, IdLess> subjectHolders;
    std::map<IdKey, CCompositePage::PlacedSubject, IdLess> placedSubjects;
    // Cell names by (centre y, centre x, cell index).
    std::map<std::tuple<double, double, double>, CString> cells;
    std::map<CString, RowNamesSettings> rowNaming;
    INT32 mainBlockCount = 0;
    INT32 boardCount = 0;
    INT32 unfeaturedCount = 0;
    INT32 featuredCount = 0;
};

// The repeating source of a name block: the block's subjects in row order (an empty id breaks the
// row), each row with its row name.
class CCompositePage::CMultipleItemsInfoSource : public CInfoSource {
public:
    // The vectors are not owned and must outlive the source.
    CMultipleItemsInfoSource(CCompositePage *page, const std::vector<CString> *subjects,
                             const std::vector<CString> *rowNames);
    ~CMultipleItemsInfoSource() override;

    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;
    bool IsMultiple() override { return true; }
    void Rewind() override;
    bool NextRecord() override;
    bool IsRowBreak() override;
    CString GetRowHeader() override;
    void EndRecords() override;

private:
    CCompositePage *m_page;
    const std::vector<CString> *m_subjects;
    const std::vector<CString> *m_rowNames;
    INT32 m_row = 0;
    size_t m_cursor;
    std::unique_ptr<CItemInfoSource> m_current; // the record's own source outside a build
    CInfoSource *m_record = nullptr;            // the record's source; null past the last
};

// The source of a page drawn for one subject: the subject's fields, then the page's. It lives for one
// build, which changes no subject, folder or family: the subject's parts are read when a lookup
// first needs them.
class CCompositePage::CPageItemInfoSource : public CInfoSource {
public:
    CPageItemInfoSource(CCompositePage *page, const CString &subjectId);
    ~CPageItemInfoSource() override;

    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

private:
    CInfoSource *m_page;
    std::unique_ptr<CItemInfoSource> m_own; // the subject's source outside a build
    CInfoSource *m_subject;
};
