#pragma once
// Every event class of the program, as a table: one line per class, under its base. Keys of the
// objects concerned are texts; request events carry reply fields that sinks fill in and the raiser
// reads after the raise. Copies of lists that an event owns are shared, immutable snapshots. And the
// one rule by which sinks match events, EventAs.
#include "foundation/events/eventsource.h"
#include "platform/text/cstring.h"
#include "platform/types.h"
#include "platform/com/variant.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Payload types of higher layers, carried by pointer only.
class CItemsSet;
class CGroupImage;
class CGroupVersions;
class CCompositeVersions;
class CImageCollection;
struct IImageItems;
namespace ui {
struct Msg;
}

using EventKeys = std::vector<CString>;

// Events are matched by one rule: EventAs<T> gives the event as a T when it is one, of class T or
// of a class derived from T, else null. A test for a base hears every kind under it
// (EventAs<ImageEvent> takes an ImageAddedEvent, EventAs<FileEvent> every step of the job's
// lifetime); a test for a class without kinds hears that class alone. A base that is also raised by
// itself is a notice of its own: ItemFolderEvent (a subject's folders or home changed) and
// FamilyFolderEvent follow each of their kinds and come alone for a new home folder, and
// ItemRelationshipEvent follows its kinds. A sink that treats the plain notice apart from the kinds
// tests the kinds first and is done with them there.
template <class T> T *EventAs(Event &event)
{
    static_assert(std::is_base_of_v<Event, T>, "EventAs tests for event classes");
    return dynamic_cast<T *>(&event);
}

// An event class with no data of its own; it takes its base's constructor.
#define TESSALIN_EVENT(Name, Base)                                                                                     \
    struct Name : Base {                                                                                               \
        using Base::Base;                                                                                              \
    };
// An event class with one to five fields, given as type, name pairs, set in that order.
#define TESSALIN_EVENT1(Name, Base, T1, a)                                                                             \
    struct Name : Base {                                                                                               \
        explicit Name(T1 a##_) : a(std::move(a##_)) {}                                                                 \
        T1 a;                                                                                                          \
    };
#define TESSALIN_EVENT2(Name, Base, T1, a, T2, b)                                                                      \
    struct Name : Base {                                                                                               \
        Name(T1 a##_, T2 b##_) : a(std::move(a##_)), b(std::move(b##_)) {}                                             \
        T1 a;                                                                                                          \
        T2 b;                                                                                                          \
    };
#define TESSALIN_EVENT3(Name, Base, T1, a, T2, b, T3, c)                                                               \
    struct Name : Base {                                                                                               \
        Name(T1 a##_, T2 b##_, T3 c##_) : a(std::move(a##_)), b(std::move(b##_)), c(std::move(c##_)) {}                \
        T1 a;                                                                                                          \
        T2 b;                                                                                                          \
        T3 c;                                                                                                          \
    };
#define TESSALIN_EVENT4(Name, Base, T1, a, T2, b, T3, c, T4, d)                                                        \
    struct Name : Base {                                                                                               \
        Name(T1 a##_, T2 b##_, T3 c##_, T4 d##_)                                                                       \
            : a(std::move(a##_)), b(std::move(b##_)), c(std::move(c##_)), d(std::move(d##_))                           \
        {                                                                                                              \
        }                                                                                                              \
        T1 a;                                                                                                          \
        T2 b;                                                                                                          \
        T3 c;                                                                                                          \
        T4 d;                                                                                                          \
    };
#define TESSALIN_EVENT5(Name, Base, T1, a, T2, b, T3, c, T4, d, T5, e)                                                 \
    struct Name : Base {                                                                                               \
        Name(T1 a##_, T2 b##_, T3 c##_, T4 d##_, T5 e##_)                                                              \
            : a(std::move(a##_)), b(std::move(b##_)), c(std::move(c##_)), d(std::move(d##_)), e(std::move(e##_))       \
        {                                                                                                              \
        }                                                                                                              \
        T1 a;                                                                                                          \
        T2 b;                                                                                                          \
        T3 c;                                                                                                          \
        T4 d;                                                                                                          \
        T5 e;                                                                                                          \
    };

// ---- Document channel: the job's lifetime ----
TESSALIN_EVENT(FileEvent, Event)
TESSALIN_EVENT(FileNewEvent, FileEvent)
TESSALIN_EVENT(FileOpenEvent, FileEvent)
TESSALIN_EVENT(FileClosingEvent, FileEvent)
TESSALIN_EVENT(FileCloseEvent, FileEvent)
TESSALIN_EVENT(FileSavingEvent, FileEvent)
TESSALIN_EVENT(FileSavingAsEvent, FileEvent)
TESSALIN_EVENT(FileSavedEvent, FileEvent)
TESSALIN_EVENT(FileFreezeEvent, FileEvent)   // first freeze of the storage
TESSALIN_EVENT(FileUnfreezeEvent, FileEvent) // the freeze counter is back at zero
TESSALIN_EVENT(FileRefreshBeginEvent, Event)
TESSALIN_EVENT(FileRefreshEvent, Event)
TESSALIN_EVENT(FileRefreshEndEvent, Event)
// Request: a sink that sets `stop` keeps a database job from being refreshed.
struct FileOkToRefreshEvent : Event {
    bool stop = false;
};
TESSALIN_EVENT(MergeBeginEvent, Event)
TESSALIN_EVENT(MergeEndEvent, Event)
TESSALIN_EVENT(PropertiesChangeEvent, Event)
TESSALIN_EVENT1(TemplateFolderEvent, Event, CString, folder)
TESSALIN_EVENT(AspectRatiosChangeEvent, Event)
TESSALIN_EVENT(HeightSettingsChangeEvent, Event)
TESSALIN_EVENT(PrePrintEvent, Event)
TESSALIN_EVENT(PostPrintEvent, Event)
TESSALIN_EVENT2(CustomerChangeEvent, Event, CString, customerId, CString, customerKey)
// Request: `handled` is set by the sink that consumed the key-down message.
struct MessageEvent : Event {
    explicit MessageEvent(const ui::Msg *message_) : message(message_) {}
    const ui::Msg *message;
    bool handled = false;
};

// ---- Document channel: detail definitions ----
TESSALIN_EVENT(DetailFieldsChangedEvent, Event)
TESSALIN_EVENT(DetailFileFieldsChangedEvent, Event)
TESSALIN_EVENT(DetailFoldersFieldsChangedEvent, Event)
TESSALIN_EVENT(DetailItemsFieldsChangedEvent, Event)
TESSALIN_EVENT(DetailFamiliesFieldsChangedEvent, Event)
TESSALIN_EVENT(DetailImagesFieldsChangedEvent, Event)
TESSALIN_EVENT(DetailTagsChangedEvent, Event)
TESSALIN_EVENT(DetailFoldersTagsChangedEvent, Event)
TESSALIN_EVENT(DetailItemsTagsChangedEvent, Event)
TESSALIN_EVENT(DetailFamiliesTagsChangedEvent, Event)
TESSALIN_EVENT(DetailImagesTagsChangedEvent, Event)

// ---- Document channel: images ----
TESSALIN_EVENT2(ImageEvent, Event, CString, id, int, number) // number -1 where it is not known
TESSALIN_EVENT(ImageChangedEvent, ImageEvent)
TESSALIN_EVENT(ImageStatusEvent, ImageEvent)
TESSALIN_EVENT(ImageReplacedEvent, ImageEvent)
TESSALIN_EVENT(ImageRetouchedEvent, ImageEvent)
TESSALIN_EVENT(ImageRemovingEvent, ImageEvent)
TESSALIN_EVENT(ImageRemovedEvent, ImageEvent)
struct ImageAddedEvent : ImageEvent {
    ImageAddedEvent(CString id_, int number_, bool follow_) : ImageEvent(std::move(id_), number_), follow(follow_) {}
    bool follow; // the follow-imported-images switch: select the new image
};
// `deferred`: the change is queued and not yet stored.
struct ImageDeferredEvent : ImageEvent {
    ImageDeferredEvent(CString id_, bool deferred_) : ImageEvent(std::move(id_), -1), deferred(deferred_) {}
    bool deferred;
};
TESSALIN_EVENT(ImageColorCorrectChangeEvent, ImageDeferredEvent)
TESSALIN_EVENT(ImageChromaKeyChangeEvent, ImageDeferredEvent)
TESSALIN_EVENT(ImageRotationChangeEvent, ImageDeferredEvent)
TESSALIN_EVENT(ImageMarksChangeEvent, ImageDeferredEvent)
// `viewId`: the view set whose crop changed; empty for the image's own crop.
struct ImageCropScaleChangeEvent : ImageDeferredEvent {
    ImageCropScaleChangeEvent(CString id_, bool deferred_, CString viewId_)
        : ImageDeferredEvent(std::move(id_), deferred_), viewId(std::move(viewId_))
    {
    }
    CString viewId;
};
struct ImageViewChangeEvent : ImageDeferredEvent {
    ImageViewChangeEvent(CString id_, bool deferred_, CString viewId_)
        : ImageDeferredEvent(std::move(id_), deferred_), viewId(std::move(viewId_))
    {
    }
    CString viewId;
};
TESSALIN_EVENT1(ImageClickEvent, Event, CString, id)
TESSALIN_EVENT1(ImageDblClickEvent, Event, CString, id)
TESSALIN_EVENT2(ImageFolderEvent, Event, CString, imageId, CString, folderId)
TESSALIN_EVENT2(ImageForFolderEvent, Event, CString, folderId, CString, imageId)
TESSALIN_EVENT2(ImageDoColorCorrectEvent, Event, int, correction, int, amount) // correction 1..6
TESSALIN_EVENT(ImageDraftSizeChanged, Event)
TESSALIN_EVENT(PrimaryImageIsFirstChangeEvent, Event)
TESSALIN_EVENT(ImageViewsChangeEvent, Event)
TESSALIN_EVENT1(ImageViewSelectEvent, Event, CString, viewSetId)
TESSALIN_EVENT(ImageImportStartEvent, Event)
TESSALIN_EVENT1(ImageImportStopEvent, Event, int, finished) // 1 finished, 0 stopped
TESSALIN_EVENT1(ImageImportGoEvent, Event, bool, enabled)   // the new value of the import switch
TESSALIN_EVENT(ImageMultipleBeginEvent, Event)
TESSALIN_EVENT(ImageMultipleEndEvent, Event)
// kind 0 selects `id`, kind 1 the list `ids`; `flags` says what was found or why.
TESSALIN_EVENT4(ImageSelectEvent, Event, int, kind, CString, id, EventKeys, ids, int, flags)
TESSALIN_EVENT(ImageSelectionChangeEvent, Event)
TESSALIN_EVENT(ImagesFocusEvent, Event)
// Request: the answering view sets `answered` and `answer` (0 none selected, 1 one image in `id`,
// 2 several in `ids`).
struct ImageSelectionRequestEvent : Event {
    bool answered = false;
    int answer = 0;
    CString id;
    EventKeys ids;
};
// Request: `kind` 0 all shown images, 1 from the first selected one to the end, 2 the selected
// ones, 3 the one after the first selected; the answering view sets `answered` and `ids`.
struct ImageSetRequestEvent : Event {
    explicit ImageSetRequestEvent(int kind_) : kind(kind_) {}
    int kind;
    int answered = 0;
    EventKeys ids;
};
// Request: the answering bar sets the selected view set's id.
struct ImageViewRequestEvent : Event {
    CString viewSetId;
};

// ---- Document channel: subjects ----
TESSALIN_EVENT(ItemEvent, Event) // general notice after any subject change
TESSALIN_EVENT1(AddItemEvent, Event, CString, id)
TESSALIN_EVENT1(ChangeItemEvent, Event, CString, id)
TESSALIN_EVENT1(RemoveItemEvent, Event, CString, id)
TESSALIN_EVENT2(ItemFolderEvent, Event, CString, itemId, CString, folderId)
TESSALIN_EVENT(ItemAddFolderEvent, ItemFolderEvent)
TESSALIN_EVENT(ItemRemoveFolderEvent, ItemFolderEvent)
TESSALIN_EVENT2(ItemRelationshipEvent, Event, CString, itemId, CString, folderId)
TESSALIN_EVENT(ItemAddRelationshipEvent, ItemRelationshipEvent)
TESSALIN_EVENT(ItemRemoveRelationshipEvent, ItemRelationshipEvent)
TESSALIN_EVENT(ItemSetRelationshipEvent, ItemRelationshipEvent)
TESSALIN_EVENT(ItemMultipleBeginEvent, Event)
TESSALIN_EVENT(ItemMultipleEndEvent, Event)
// Request: the answering page sets `answered` and `answer` (0 no subject, 1 one in `id`,
// 2 several in `ids`).
struct ItemSelectionRequestEvent : Event {
    bool answered = false;
    int answer = 0;
    CString id;
    EventKeys ids;
};

// ---- Document channel: families ----
TESSALIN_EVENT(FamilyEvent, Event) // general notice after any family change
TESSALIN_EVENT1(AddFamilyEvent, Event, CString, id)
TESSALIN_EVENT1(ChangeFamilyEvent, Event, CString, id)
TESSALIN_EVENT1(RemoveFamilyEvent, Event, CString, id)
TESSALIN_EVENT1(RenameFamilyEvent, Event, CString, id)
TESSALIN_EVENT1(FamilyTagsEvent, Event, CString, id)
TESSALIN_EVENT1(FamilyItemsEvent, Event, CString, id)
TESSALIN_EVENT3(MoveFamilyEvent, Event, CString, id, CString, oldSetId, CString, newSetId)
TESSALIN_EVENT2(FamilyFolderEvent, Event, CString, familyId, CString, folderId)
TESSALIN_EVENT(FamilyAddFolderEvent, FamilyFolderEvent)
TESSALIN_EVENT(FamilyRemoveFolderEvent, FamilyFolderEvent)
TESSALIN_EVENT1(AddFamilySetEvent, Event, CString, id)
TESSALIN_EVENT1(RenameFamilySetEvent, Event, CString, id)
TESSALIN_EVENT1(RemoveFamilySetEvent, Event, CString, id)
TESSALIN_EVENT(FamilyMultipleBeginEvent, Event)
TESSALIN_EVENT(FamilyMultipleEndEvent, Event)

// ---- Document channel: folders ----
TESSALIN_EVENT(FolderEvent, Event) // general notice after any folder change
TESSALIN_EVENT1(AddFolderEvent, Event, CString, id)
TESSALIN_EVENT1(ChangeFolderEvent, Event, CString, id)
TESSALIN_EVENT1(RemoveFolderEvent, Event, CString, id)
TESSALIN_EVENT1(RenameFolderEvent, Event, CString, id)
TESSALIN_EVENT1(FolderChangedEvent, Event, CString, id)
TESSALIN_EVENT1(FolderTagsEvent, Event, CString, id)
TESSALIN_EVENT3(MoveFolderEvent, Event, CString, id, CString, oldParentId, CString,
                newParentId) // empty parent: top level
TESSALIN_EVENT(FolderMultipleBeginEvent, Event)
TESSALIN_EVENT(FolderMultipleEndEvent, Event)

// ---- Document channel: selection ----
// `kind` a leading flag, `id` the object, `ids` a list of objects, `flags` where the selection
// comes from or what was found.
TESSALIN_EVENT4(ObjectSelectEvent, Event, int, kind, CString, id, EventKeys, ids, int, flags)
TESSALIN_EVENT(ItemSelectEvent, ObjectSelectEvent)
TESSALIN_EVENT(FamilySelectEvent, ObjectSelectEvent)
TESSALIN_EVENT(FolderSelectEvent, ObjectSelectEvent)
TESSALIN_EVENT(OrderSelectEvent, ObjectSelectEvent)

// ---- Document channel: groups, composites and item sheets (events own their copies) ----
TESSALIN_EVENT2(AddGroupEvent, Event, CString, id, CString, folderId)
TESSALIN_EVENT1(RemoveGroupEvent, Event, CString, id)
TESSALIN_EVENT1(GroupChangedEvent, Event, CString, id)
TESSALIN_EVENT1(GroupNameChangedEvent, Event, CString, id)
TESSALIN_EVENT1(GroupNamesChangedEvent, Event, CString, id)
TESSALIN_EVENT2(GroupImagesChangedEvent, Event, CString, id, std::shared_ptr<const std::vector<CGroupImage>>, images)
TESSALIN_EVENT2(GroupVersionsChangedEvent, Event, CString, id, std::shared_ptr<const CGroupVersions>, versions)
TESSALIN_EVENT(GroupNameMultipleBeginEvent, Event)
TESSALIN_EVENT(GroupNameMultipleEndEvent, Event)
TESSALIN_EVENT1(AddCompositeEvent, Event, CString, id)
TESSALIN_EVENT1(RemoveCompositeEvent, Event, CString, id)
TESSALIN_EVENT1(CompositeChangedEvent, Event, CString, id)
TESSALIN_EVENT1(CompositeNameChangedEvent, Event, CString, id)
TESSALIN_EVENT2(CompositeItemsChangedEvent, Event, CString, id, std::shared_ptr<const CItemsSet>, items)
TESSALIN_EVENT2(CompositeVersionsChangedEvent, Event, CString, id, std::shared_ptr<const CCompositeVersions>, versions)
TESSALIN_EVENT1(AddSheetEvent, Event, CString, key)
TESSALIN_EVENT1(RemoveSheetEvent, Event, CString, key)
TESSALIN_EVENT1(SheetChangedEvent, Event, CString, key)
TESSALIN_EVENT1(SheetNameChangedEvent, Event, CString, key)
TESSALIN_EVENT2(SheetItemsChangedEvent, Event, CString, key, std::shared_ptr<const CItemsSet>, items)

// ---- Document channel: the match table ----
TESSALIN_EVENT1(MatchEvent, Event, CString, key)
TESSALIN_EVENT(MatchChangedEvent, MatchEvent)
TESSALIN_EVENT(MatchRemovedEvent, MatchEvent)
TESSALIN_EVENT(MatchedWithEvent, MatchEvent)
TESSALIN_EVENT(UnmatchingWithEvent, MatchEvent)
// `nextKey`: the entry before which the new one was inserted; empty when appended.
struct MatchAddedEvent : MatchEvent {
    MatchAddedEvent(CString key_, CString nextKey_) : MatchEvent(std::move(key_)), nextKey(std::move(nextKey_)) {}
    CString nextKey;
};
TESSALIN_EVENT(MatchMovingEvent, Event)
TESSALIN_EVENT(MatchMovedEvent, Event)
TESSALIN_EVENT(MatchMultipleBeginEvent, Event)
TESSALIN_EVENT(MatchMultipleEndEvent, Event)
TESSALIN_EVENT(MatchTableLockEvent, Event)

// ---- Document channel: orders, pre-orders and payments ----
// Object type codes as object identifiers give them: 1 folder, 2 subject, 4 family.
TESSALIN_EVENT(ProcessOrdersBeginEvent, Event)
TESSALIN_EVENT(ProcessOrdersEndEvent, Event)
TESSALIN_EVENT(UnprocessOrdersEndEvent, Event)
TESSALIN_EVENT(DownloadOrdersBeginEvent, Event)
TESSALIN_EVENT(DownloadOrdersEndEvent, Event)
TESSALIN_EVENT2(OrderItemChangedEvent, Event, CString, orderKey, CString, itemKey)
// `status` 0 unidentified, 1 identified, 2 deferred, 3 voided.
TESSALIN_EVENT5(OrderItemIdentifiedEvent, Event, CString, orderKey, CString, itemKey, int, status, int, objectType,
                CString, objectId)
TESSALIN_EVENT3(ObjectOrderChangeEvent, Event, int, objectType, CString, objectId, CString, setId) // empty set: none
TESSALIN_EVENT2(ObjectPaymentChangeEvent, Event, int, objectType, CString, objectId)
TESSALIN_EVENT2(ObjectRetouchChangeEvent, Event, int, objectType, CString, objectId)
TESSALIN_EVENT(PaymentAssumedChangeEvent, Event)
TESSALIN_EVENT(PackagesChangeEvent, Event)
TESSALIN_EVENT1(AddOrderSetEvent, Event, CString, setId)
TESSALIN_EVENT1(RenameOrderSetEvent, Event, CString, setId)
TESSALIN_EVENT1(RemoveOrderSetEvent, Event, CString, setId)
TESSALIN_EVENT2(MoveOrderSetEvent, Event, CString, targetSetId, CString, sourceSetId) // empty: no set
TESSALIN_EVENT1(SelectOrderItemEvent, Event, CString, id)
TESSALIN_EVENT1(SelectOrderFamilyEvent, Event, CString, id)
TESSALIN_EVENT1(SelectOrderFolderEvent, Event, CString, id)
TESSALIN_EVENT(OrdersFilterEvent, Event)
TESSALIN_EVENT(OrdersSortEvent, Event)
TESSALIN_EVENT1(OrderDeliveryCodeEvent, Event, CString, code)

// ---- Document channel: print queues ----
TESSALIN_EVENT2(QueueEvent, Event, CString, queueKey, CString, pageKey) // empty queue: the page is in none
TESSALIN_EVENT(QueueAddEvent, QueueEvent)
TESSALIN_EVENT(QueueChangeEvent, QueueEvent)
TESSALIN_EVENT(QueueRemoveEvent, QueueEvent)
TESSALIN_EVENT(QueueStatusEvent, QueueEvent)
TESSALIN_EVENT1(QueuesEvent, Event, CString, key)
TESSALIN_EVENT(QueuesAddedEvent, QueuesEvent)
TESSALIN_EVENT(QueuesSelectedEvent, QueuesEvent)
TESSALIN_EVENT(NewQueuesEvent, Event)
TESSALIN_EVENT(QueueSortChangeEvent, Event)
TESSALIN_EVENT1(PackSetSelectedEvent, Event, CString, key)
TESSALIN_EVENT2(ProductPrinterEvent, Event, CString, printerId, CString, name)
TESSALIN_EVENT2(ProductPrinterFamilyEvent, Event, CString, familyId, CString, name)
// Raised on an event source of the print-queue operations: the key's upper-cased character code,
// 1 when Shift is down, and a count that is always 1.
TESSALIN_EVENT3(QueueKeyEvent, Event, int, character, int, shift, int, count)

// ---- Document channel: chroma key ----
TESSALIN_EVENT1(KeyerSendSample, Event, const VARIANT *, sample) // the raiser's copy of the colour sample

// ---- Application channel ----
// Request: a sink that sets `moreIdle` asks for further idle calls.
struct IdleTimeEvent : Event {
    bool moreIdle = false;
};
// Request: a sink that sets `veto` keeps the main frame from closing.
struct ExitingEvent : Event {
    bool veto = false;
};
TESSALIN_EVENT1(CmdLineParamEvent, Event, CString, text) // the switch without its leading "/" or "-"
TESSALIN_EVENT(OptionsChange, Event)
TESSALIN_EVENT(DesignsChange, Event)
TESSALIN_EVENT1(BCEvent, Event, CString, code) // the scanned code without its prefix and type letter
TESSALIN_EVENT(BCCommandEvent, BCEvent)
TESSALIN_EVENT(BCCustomerEvent, BCEvent)
TESSALIN_EVENT(BCDetailsEvent, BCEvent)
TESSALIN_EVENT(BCHeightEvent, BCEvent)
TESSALIN_EVENT(BCImageEvent, BCEvent)
TESSALIN_EVENT(BCOrderEvent, BCEvent)
TESSALIN_EVENT(BCPoseEvent, BCEvent)
TESSALIN_EVENT(BCRetouchEvent, BCEvent)
TESSALIN_EVENT(BCSubjectEvent, BCEvent)
TESSALIN_EVENT(BCTicketEvent, BCEvent)
// Request: a sink that acted on the code sets `handled`, so that later sinks leave it.
struct BCKeyEvent : BCEvent {
    using BCEvent::BCEvent;
    bool handled = false;
};
// Chroma-key bar and view: `apply` 0 asks for a preview, 1 writes to the selected images.
TESSALIN_EVENT3(KeyerAutoComputeValues, Event, float, foreground, float, background, BYTE, apply) // factors / 100
TESSALIN_EVENT2(KeyerSpillSuppressColorValues, Event, COLORREF, colour, BYTE, apply)
TESSALIN_EVENT2(TmpKeyer, Event, std::string, profile, BYTE, apply)
TESSALIN_EVENT(KeyerOpChange, Event)
TESSALIN_EVENT(KeyerViewChange, Event)

// ---- Design channel: one source per design instance ----
TESSALIN_EVENT(DesignFileNewEvent, Event)
TESSALIN_EVENT(DesignFileOpenEvent, Event)
TESSALIN_EVENT(DesignFileSaveEvent, Event)
TESSALIN_EVENT(DesignFileCloseEvent, Event)
TESSALIN_EVENT(DesignEditVersionChanged, Event)
TESSALIN_EVENT(DesignMultipleBegin, Event)
TESSALIN_EVENT(DesignMultipleEnd, Event)
TESSALIN_EVENT1(ImageCtlSet, Event, IImageItems *, items) // may be null
TESSALIN_EVENT1(ImageCtlSelectionChange, Event, const CImageCollection *, selection)

#undef TESSALIN_EVENT
#undef TESSALIN_EVENT1
#undef TESSALIN_EVENT2
#undef TESSALIN_EVENT3
#undef TESSALIN_EVENT4
#undef TESSALIN_EVENT5
