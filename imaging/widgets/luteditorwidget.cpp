/*
 * Builds the editor window around a shared LutEdit. The chooser selects the curve the view shows,
 * Reset writes the identity through the edit, and the edit's curvesChanged signal brings the kind
 * label up to date.
 */
#include "imaging/widgets/luteditorwidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace imaging {

LutEditorWidget::LutEditorWidget(std::shared_ptr<LutEdit> edit, QWidget *parent)
    : QWidget(parent), m_edit(std::move(edit)), m_curves(new QComboBox(this)), m_kind(new QLabel(this)),
      m_view(new LutCurveView(m_edit.get(), this))
{
    m_curves->setObjectName(QStringLiteral("curve"));
    // An entry's index is passed on as the curve number, so the entries must stay in curve order.
    m_curves->addItems({tr("Master"), tr("Red"), tr("Green"), tr("Blue")});
    m_view->setObjectName(QStringLiteral("grid"));
    auto *reset = new QPushButton(tr("Reset"), this);
    reset->setObjectName(QStringLiteral("reset"));

    auto *top = new QHBoxLayout;
    top->addWidget(m_curves);
    top->addWidget(m_kind, 1);
    top->addWidget(reset);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);

    connect(m_curves, qOverload<int>(&QComboBox::currentIndexChanged), m_view,
            [this](int index) { m_view->setCurve(LONG(index)); });
    // Reset puts the curve being edited back to the identity.
    connect(reset, &QPushButton::clicked, this, [this] { m_edit->setCurve(m_view->curve(), identityCurve()); });
    // setLut emits this signal even when the curves stay the same, so a change of kind alone also
    // reaches the label.
    connect(m_edit.get(), &LutEdit::curvesChanged, this, &LutEditorWidget::showKind);
    // A table set before the window existed has already sent its signal, so the label is filled
    // once by hand.
    showKind();
}

void LutEditorWidget::showKind()
{
    m_kind->setText(m_edit->kind() == LUT_KIND_OUTPUT ? tr("Output table") : tr("Input table"));
}

} // namespace imaging
