#pragma once
// Screenshot fixtures of the toolbar, splitter and tab tests (ctest ToolbarTabsUnderXvfb) and of
// the slider, flat-button and colour-picker tests (ctest SmallControlsUnderXvfb): like the
// owner-drawn controls' shots, they run only under Xvfb and nothing compares their pixels.
#include "tests/controls/ownerdrawshots.h"

#include <QCursor>

class ToolbarTabsXvfb : public OwnerDrawXvfb {};

class SmallControlsXvfb : public OwnerDrawXvfb {
protected:
    // Puts the real pointer over `widget` (so it shows its hover look) and waits until it knows.
    static bool hover(QWidget &widget)
    {
        QCursor::setPos(widget.mapToGlobal(widget.rect().center()));
        return QTest::qWaitFor([&] { return widget.underMouse(); }, 5000);
    }
};
