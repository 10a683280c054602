#pragma once
// Checks of the screenshots the tests keep for a person to look at: each one is written, shows
// something (not one flat colour), has the size of what it shows, and the test adds a few pixels or
// texts that prove it shows the right content. Pictures of widgets come from QWidget::grab; those of
// what the X server shows (import -window) are read back from their files.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QProcess>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace uitest {

// A picture of one flat colour shows nothing: a window that never painted, a black screen.
constexpr int kShownColours = 2;

// The number of distinct colours of the picture, counted up to `enough`.
inline int DistinctColours(const QImage &picture, int enough = kShownColours)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> seen;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            seen.insert(line[x]);
            if (seen.size() >= enough)
                return seen.size();
        }
    }
    return seen.size();
}

// Expects a picture that shows something, of the given size.
inline void ExpectShows(const QImage &picture, const QSize &size)
{
    ASSERT_FALSE(picture.isNull()) << "no picture";
    EXPECT_EQ(picture.size(), size);
    EXPECT_GE(DistinctColours(picture), kShownColours) << "a blank picture";
}

// The picture in a screenshot file, expected to show something of the given size.
inline QImage ExpectShotFile(const QString &file, const QSize &size)
{
    const QImage picture(file);
    EXPECT_FALSE(picture.isNull()) << "no picture in " << file.toStdString();
    if (!picture.isNull())
        ExpectShows(picture, size);
    return picture;
}

// Expects the part of the picture inside `area` to show something (a control drew there).
inline void ExpectAreaShows(const QImage &picture, const QRect &area)
{
    EXPECT_TRUE(picture.rect().contains(area)) << "the area lies outside the picture";
    EXPECT_GE(DistinctColours(picture.copy(area)), kShownColours) << "nothing drawn in the area";
}

// Whether a pixel of `colour` lies inside `area` of the picture.
inline bool HasColour(const QImage &picture, const QRect &area, const QColor &colour)
{
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (QColor(picture.pixel(x, y)).rgb() == colour.rgb())
                return true;
    return false;
}

// Saves a picture and expects it written and read back the same size.
inline void ExpectSaved(const QImage &picture, const QString &file)
{
    ASSERT_TRUE(picture.save(file)) << file.toStdString();
    EXPECT_EQ(QImage(file).size(), picture.size()) << file.toStdString();
}

// The widget as it paints itself, checked as ExpectShows at its size, and saved.
inline QImage ExpectGrabbed(QWidget &widget, const QString &file)
{
    const QImage picture = widget.grab().toImage();
    ExpectShows(picture, widget.size() * widget.devicePixelRatioF());
    ExpectSaved(picture, file);
    return picture;
}

// Expects a visible label, button, group box or edit field of the window to show the text: the
// picture of the window is then of the content the test set up.
inline void ExpectShowsText(const QWidget &window, const QString &text)
{
    const auto shownText = [](const QWidget *w) -> QString {
        if (auto *label = qobject_cast<const QLabel *>(w))
            return label->text();
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            return button->text();
        if (auto *group = qobject_cast<const QGroupBox *>(w))
            return group->title();
        if (auto *edit = qobject_cast<const QLineEdit *>(w))
            return edit->text();
        return {};
    };
    bool found = window.windowTitle() == text;
    for (const QWidget *w : window.findChildren<QWidget *>())
        found = found || (w->isVisible() && shownText(w).remove('&') == text);
    EXPECT_TRUE(found) << "no visible text \"" << text.toStdString() << "\"";
}

// Whether a row of the model shows the text in any column, at any depth of a tree.
inline bool ModelHoldsText(const QAbstractItemModel &model, const QModelIndex &parent, const QString &text)
{
    for (int row = 0; row < model.rowCount(parent); ++row)
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            if (index.data().toString() == text || (column == 0 && ModelHoldsText(model, index, text)))
                return true;
        }
    return false;
}

// Expects a visible list or tree of the window to hold a row showing the text.
inline void ExpectListsText(const QWidget &window, const QString &text)
{
    bool found = false;
    for (const QAbstractItemView *view : window.findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->model())
            found = found || ModelHoldsText(*view->model(), QModelIndex(), text);
    EXPECT_TRUE(found) << "no row shows \"" << text.toStdString() << "\"";
}

// How long a screenshot waits for the X server to show what it should.
constexpr int kShotPatienceMs = 15000;

// How long a window may take to be mapped and exposed: on a loaded machine more than QTest's 5 s.
constexpr int kExposePatienceMs = 30000;

// Waits until the window is exposed, at most kExposePatienceMs; whether it is.
inline bool WaitExposed(QWidget *window)
{
    return QTest::qWaitForWindowExposed(window, kExposePatienceMs);
}

// Most pixels of a window's X picture equal those it paints; a caret or a hover may differ.
constexpr double kSameWindowShare = 0.9;

// The share of pixels of `shown` (what the X server showed of a window) equal to those the widget
// paints now: a picture of another window, or of a window not yet drawn, shares few. Pixels inside
// `covered` (where another window lies over this one, in the picture's coordinates) are not counted.
inline double ShareLikeWidget(const QImage &shown, QWidget &widget, const QRect &covered = QRect())
{
    const QImage painted = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage seen = shown.convertToFormat(QImage::Format_RGB32);
    if (painted.size() != seen.size() || seen.isNull())
        return 0;
    qint64 equal = 0, counted = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            if (!covered.contains(x, y)) {
                ++counted;
                equal += seen.pixel(x, y) == painted.pixel(x, y);
            }
    return counted ? double(equal) / counted : 0;
}

// What the X server shows of a top-level window (import -window), saved as file: checked to show
// something at the window's size, and to be the window as it paints itself (most pixels equal).
// A loaded machine may take a while to map and draw a window: the picture is taken again until it
// shows the window or the time is up, and the last one is checked.
inline QImage ExpectWindowShot(QWidget &window, const QString &file)
{
    const QStringList arguments{"-window", QString::number(window.winId()), file};
    (void)QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return QProcess::execute("import", arguments) == 0
                && ShareLikeWidget(QImage(file), window) >= kSameWindowShare;
        },
        kShotPatienceMs);
    const QImage shot = ExpectShotFile(file, window.size() * window.devicePixelRatioF());
    EXPECT_GE(ShareLikeWidget(shot, window), kSameWindowShare) << "another window, or one not drawn yet";
    return shot;
}

// What the X server shows in an area of the screen (import of the root window, cut to the area),
// saved as file: for a window together with a pop-up over it, each a window of its own. As with
// ExpectWindowShot the picture is taken again until `shows` accepts it or the time is up.
inline QImage ExpectScreenShot(const QRect &area, const QString &file,
                               const std::function<bool(const QImage &)> &shows)
{
    const QString cut = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    const QStringList arguments{"-window", "root", "-crop", cut, "+repage", file};
    (void)QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return QProcess::execute("import", arguments) == 0 && shows(QImage(file));
        },
        kShotPatienceMs);
    return ExpectShotFile(file, area.size());
}

// The part of a screen picture of `area` where `widget` lies.
inline QRect AreaOf(const QWidget &widget, const QRect &area)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)) - area.topLeft(), widget.size());
}

} // namespace uitest
