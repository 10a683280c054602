#pragma once
// Keeps controls at fixed distances from the edges of their window as it is resized (resizable
// dialogs and form views): a control anchored left and right stretches, one anchored right only
// moves with the right edge; the same for top and bottom.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

class QWidget;

namespace ui {

class AnchorLayout : public QObject {
public:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8, TopLeft = Left | Top, All = Left | Top | Right | Bottom };

    // Follows `host`'s resizes; the layout is a child of `host`.
    explicit AnchorLayout(QWidget *host);
    // Notes `control`'s present distances to the host's edges; call with the host at its first size.
    void Add(QWidget *control, int anchors);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QPointer<QWidget> control;
        int anchors;
        QRect start; // geometry when added
        QSize host;  // host size when added
    };
    QWidget *m_host;
    std::vector<Item> m_items;
};

} // namespace ui
