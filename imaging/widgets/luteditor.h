/*
 * Ties the control's two interfaces to a single edit object. The edit is created with the control,
 * so the interface methods can use it without a null check.
 */
#pragma once
// The editor control object (CLSID_LutEditor): the edit it shares with its window.
#include "imaging/include/hvz/luteditor.h"
#include "imaging/src/core/object.h"
#include "imaging/widgets/lutedit.h"

#include <QPointer>

#include <memory>

namespace imaging {

class LutEditor : public Object<LutEditor, IQtControl, ILutEditor> {
public:
    static constexpr const CLSID &kClassId = CLSID_LutEditor;
    static constexpr char16_t kSource[] = u"hvzImage.LutEditor";

    HRESULT CreateWidget(QWidget *parent, QWidget **widget) override;
    HRESULT SetLut(ILut *lut) override;
    HRESULT GetLut(ILut **lut) override;

private:
    friend class Object;
    LutEditor() = default;

    std::shared_ptr<LutEdit> m_edit = std::make_shared<LutEdit>();
    // Does not own the window; it becomes null when Qt deletes it.
    QPointer<QWidget> m_widget;
};

} // namespace imaging
