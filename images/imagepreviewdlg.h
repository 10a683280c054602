#pragma once
// CImagePreviewDlg (dialog 804 "Image Preview"): chooses the picture size a job store loads for
// on-screen previews of one key: the thumbnail (0) or one of the sizes the store keeps prepared (in
// kilobytes). The store that offers the choice lists its sizes through CImagePreviewSizes and, after
// OK, keeps the chosen size itself.
#include "platform/ui/dialogs/dialog.h"

#include <QList>

// What a store that keeps prepared picture sizes answers the dialog.
class CImagePreviewSizes {
public:
    virtual ~CImagePreviewSizes() = default;
    // The prepared sizes of the key in kilobytes, in the store's order.
    virtual QList<int> GetPreparedSizes(int key) = 0;
};

class CImagePreviewDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 804;
    static constexpr UINT IDC_SIZES = 4019;

    CImagePreviewDlg(CImagePreviewSizes &store, int key, QWidget *parent);

    static const ui::DialogTemplate &Template();
    // After OK: the chosen size (0 the thumbnail, else kilobytes).
    int GetChosenSize() const { return m_chosen; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // OK only with a line selected.
    void updateOk();

    CImagePreviewSizes &m_store;
    int m_key;
    int m_chosen = 0;
};
