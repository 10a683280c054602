#pragma once
// Property sheets (CPropertySheet, CPropertyPage) and the tree sheet (the published TreePropSheet).
// A page is a child dialog made from its template the first time it is shown (OnInitDialog then).
// Leaving a page runs its OnKillActive (UpdateData(true)); a refusal keeps it. OK and Apply leave
// the current page the same way, then run OnApply (default: OnOK) of the pages made so far, in
// page order, so a page never shown stores nothing. Apply is enabled by a page's SetModified(true).
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/dialog.h"

#include <vector>

class QLabel;
class QStackedWidget;
class QTabBar;
class QTreeWidget;

// Buttons of PressButton.
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
// The Apply button's id.
constexpr UINT ID_APPLY_NOW = 0x3021;

namespace ui {

class PropertySheet;

class PropertyPage : public Dialog {
public:
    // `tpl` is a child template; its caption is the page's caption.
    explicit PropertyPage(const DialogTemplate *tpl);

    CString GetCaption() const;
    // Marks the page changed (Apply is enabled while a page is) or unchanged.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }
    // Whether the sheet has made the page (it was shown).
    bool IsCreated() const { return m_created; }
    PropertySheet *GetParentSheet() const { return m_sheet; }

    // The page becomes current; the default answers true.
    virtual bool OnSetActive() { return true; }
    // The page is left (another page, OK, Apply): false keeps it. The default saves its controls.
    virtual bool OnKillActive() { return UpdateData(true); }
    // OK or Apply: the page stores here; false stops and shows the page. The default calls OnOK.
    virtual bool OnApply();
    // OnOK stores (default nothing); OnCancel runs for made pages when the sheet is cancelled.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // Enter and Escape reach the sheet's OK and Cancel.
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;

private:
    friend class PropertySheet;
    PropertySheet *m_sheet = nullptr;
    bool m_modified = false;
    bool m_created = false;
};

class PropertySheet : public Dialog {
public:
    // The sheet starts at page `selectPage`.
    explicit PropertySheet(const CString &caption, QWidget *owner = nullptr, int selectPage = 0);
    // Pages stay the caller's: the sheet never deletes them.
    ~PropertySheet() override;

    // Adds `page` after the others (before the sheet runs).
    void AddPage(PropertyPage *page);
    int GetPageCount() const { return int(m_pages.size()); }
    PropertyPage *GetPage(int index) const { return m_pages.at(std::size_t(index)); }
    int GetActiveIndex() const { return m_active; }
    PropertyPage *GetActivePage() const { return m_active >= 0 ? GetPage(m_active) : nullptr; }
    // Leaves the current page (false, nothing changed, when its OnKillActive refuses), makes page
    // `index` when it is shown the first time, then runs its OnSetActive.
    bool SetActivePage(int index);
    // PSBTN_OK, PSBTN_APPLYNOW or PSBTN_CANCEL as if the button were pressed; false for others.
    bool PressButton(int button);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous page, round, from any control.
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    // Lays out the page selector, `stack` and the button row; the default puts a tab bar above.
    virtual void BuildFrame(QStackedWidget *stack, QLayout *buttons);
    // The selector shows page `index` (without asking to switch).
    virtual void ShowSelection(int index);
    // Called by a selector when the user picks page `index`.
    void PageChosen(int index);

private:
    friend class PropertyPage;
    bool leaveCurrent();
    bool applyPages();
    void updateApply();

    std::vector<PropertyPage *> m_pages;
    QStackedWidget *m_stack = nullptr;
    QTabBar *m_tabs = nullptr;
    int m_active = -1;
    int m_startPage;
    bool m_framed = false;
};

// A sheet whose pages are listed in a tree of captions ("Effects::Shadow" nests "Shadow" under
// "Effects") with a title bar above the page; no page icons. Choosing a caption that is no page
// shows the first page below it.
class TreePropertySheet : public PropertySheet {
public:
    using PropertySheet::PropertySheet;
    QTreeWidget *Tree() const { return m_tree; }

protected:
    void BuildFrame(QStackedWidget *stack, QLayout *buttons) override;
    void ShowSelection(int index) override;

private:
    QTreeWidget *m_tree = nullptr;
    QLabel *m_title = nullptr;
};

} // namespace ui
