#pragma once
// What the options pages share: the styles of their templates' controls and reading a check box or
// radio button of a page.
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialogtemplate.h"

#include <QAbstractButton>

constexpr UINT kTab = WS_TABSTOP;
constexpr UINT kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

inline bool isChecked(const ui::Dialog &page, UINT id)
{
    auto *button = qobject_cast<QAbstractButton *>(page.GetDlgItem(id));
    return button && button->isChecked();
}
