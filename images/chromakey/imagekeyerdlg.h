#pragma once
// CImageKeyerDlg (template 777): the strip of picture buttons the images view shows across its top
// while its chroma-key tool is selected. The view and tool buttons and the spill-replacement menu
// (780) are the view's commands; the bar itself handles its "Chroma Key" menu (736: apply the
// selected image's key to the next, the rest, all or new images) and its reset button. Over its
// "Placeholder" it shows at most one of three pages (keyerpages.h), chosen by the view's keying
// tool. It learns the selection through request events the view answers, and writes keys only
// through the document, ignoring the change events its own writes cause.
#include "foundation/events/eventsource.h"
#include "foundation/events/events.h"
#include "platform/ui/dialogs/dialog.h"

#include <map>

class CTheDocument;
class FlatButton;
class QMenu;

class CImageKeyerDlg : public ui::Dialog, public EventSink {
public:
    static constexpr UINT IDD = 777;
    static constexpr UINT IDC_PLACEHOLDER = 3393;
    static constexpr UINT IDC_SEPARATOR = 3394;
    static constexpr UINT IDC_APPLY_MENU = 3618;
    static constexpr UINT IDC_RESET = 3619;
    static constexpr UINT IDC_SPILL_REPLACE = 35335;
    // The view's commands on the bar's buttons and in menu 780.
    static constexpr UINT ID_VIEW_UNKEYED = 35322;
    static constexpr UINT ID_VIEW_MATTE = 35323;
    static constexpr UINT ID_VIEW_KEYED = 35324;
    static constexpr UINT ID_VIEW_BACKGROUND = 35325;
    static constexpr UINT ID_SPILL_SOLID = 35350;
    static constexpr UINT ID_SPILL_PICK = 35351;
    static constexpr UINT ID_SPILL_LAST = 35352;
    static constexpr UINT ID_SPILL_COMPLEMENT = 35353;
    static constexpr UINT ID_SPILL_DEFOCUS = 35354;
    // Menu 736.
    static constexpr UINT ID_APPLY_NEXT = 35443;
    static constexpr UINT ID_APPLY_REST = 35280;
    static constexpr UINT ID_APPLY_ALL = 35281;
    static constexpr UINT ID_APPLY_NEW = 35282;

    class AutoCompute;
    class FineTune;
    class SpillSuppressColor;

    explicit CImageKeyerDlg(CTheDocument *document);
    ~CImageKeyerDlg() override;

    static const ui::DialogTemplate &Template();
    // The tool button of a keying operation and the operation of a tool button (0 for none).
    static UINT ToolButton(int operation);

    // Builds the bar as a hidden child of `parent` with its pages; false when it cannot be made.
    bool Create(QWidget *parent) override;

    // 0 nothing, 1 one image (GetSelectedId), 2 several (GetSelectedIds).
    int GetSelection() const { return m_selection; }
    const CString &GetSelectedId() const { return m_selectedId; }
    const EventKeys &GetSelectedIds() const { return m_selectedIds; }
    // 0 complement, 1 solid, 2 defocus, -1 unknown or mixed.
    int GetSpillMode() const { return m_spillMode; }
    bool IsApplying() const { return m_applying; }
    FlatButton *GetButton(UINT id) const;
    QMenu *GetSpillMenu() const { return m_spillMenu; }
    AutoCompute &GetAutoCompute() const { return *m_autoCompute; }
    FineTune &GetFineTune() const { return *m_fineTune; }
    SpillSuppressColor &GetSpillPage() const { return *m_spillPage; }

    void SelectNone();
    void RefreshSpillMode();
    void UpdateControls();
    // Writes the selected image's key to each of `ids` the document has a picture for (one image
    // selected only), as one undo step.
    void ApplyToImages(const EventKeys &ids);
    void ResetSelected();

    int OnEvent(EventSource *source, Event &event) override;
    // Offers the message to the view and the frames around it first, so the program's keys work
    // while the focus is in the bar or a page; then the bar's own handling.
    bool PreTranslateMessage(const ui::Msg &msg) override;
    // Own map; a command of one of the bar's buttons that the bar does not handle is the view's.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    using CmdTarget::OnCmdMsg;

    // The shared pre-translation of the bar and its pages: the enclosing windows of `dialog`.
    static bool PreTranslateForBar(QWidget *dialog, const ui::Msg &msg);

protected:
    // Enter and Escape do not close a bar.
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

private:
    void onSelectionChange();
    void showOneProfile(const CString &imageId);
    void applyToSet(int kind);
    void applyToNew();
    void reset();
    void onSample(const VARIANT &sample);

    CTheDocument *m_document;
    std::map<UINT, FlatButton *> m_buttons;
    QMenu *m_spillMenu = nullptr;
    AutoCompute *m_autoCompute = nullptr;
    FineTune *m_fineTune = nullptr;
    SpillSuppressColor *m_spillPage = nullptr;
    bool m_applying = false;
    int m_selection = 0;
    CString m_selectedId;
    EventKeys m_selectedIds;
    int m_spillMode = -1;
};
