#pragma once
// What a busy indicator shows and where: one entry per indicator that has a message, and the box
// that shows an entry. Two boxes exist: the main-thread box (CBusyDlg, a window of this process)
// and the helper-process box (BusyProcess), which keeps painting and taking Cancel while the main
// thread is blocked.
#include "platform/text/cstring.h"
#include "platform/types.h"

struct BusyEntry {
    CString message;
    bool cancelAllowed = false;
    // The Cancel state noted when a newer entry covered this one; shown again when it is the top.
    bool cancelled = false;
    bool ownThread = false; // shown by the helper-process box
};

class BusyBox {
public:
    virtual ~BusyBox() = default;
    // Shows `entry` (message, Cancel enabled when allowed and not yet cancelled, the box cut above
    // Cancel when not allowed) after `delayMs`, or at once for 0, without taking the focus. The box
    // takes the entry's cancelled state as its own.
    virtual void Show(UINT delayMs, const BusyEntry &entry) = 0;
    // Empties and hides the box and forgets a pressed Cancel.
    virtual void Hide() = 0;
    // Whether Cancel was pressed for the entry shown last (or it came cancelled). Never waits.
    virtual bool IsCancelled() = 0;
    virtual bool IsVisible() = 0;
};
