#pragma once
// The editor control's window: the curve chooser, the table's kind, the grid and the reset button.
#include "imaging/widgets/lutcurveview.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;

namespace imaging {

class LutEditorWidget : public QWidget {
    Q_OBJECT
public:
    LutEditorWidget(std::shared_ptr<LutEdit> edit, QWidget *parent);

private:
    void showKind();

    std::shared_ptr<LutEdit> m_edit; // shared with the control object, which may go first
    QComboBox *m_curves;
    QLabel *m_kind;
    LutCurveView *m_view;
};

} // namespace imaging
