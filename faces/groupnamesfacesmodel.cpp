/*
 * Keeps the faces of a group photograph with their naming state and shows them as a table, one
 * face per row. Callers name a face by its rectangle; indexOf turns that into a row through a map
 * rebuilt on demand, so a change to the list of faces must set m_indexStale. The naming slots
 * change status, key and rejected keys together and announce the cells through notify, while
 * setData stores a single value as given. A subject's pictures are fetched on first display and
 * cached until marked stale. faceData and setFaceData turn faces and row names into binary JSON
 * and back.
 */
#include "faces/groupnamesfacesmodel.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <cmath>
#include <limits>

const char *const GroupNamesFacesModel::kMimeType = "application/group.names.faces.recognized";

namespace {

const QString kFaceItems = QStringLiteral("FaceItems");
const QString kRowNames = QStringLiteral("RowNames");
const QString kFace = QStringLiteral("Face");
const QString kStatus = QStringLiteral("Status");
const QString kRecognized = QStringLiteral("Recognized");
const QString kMisrecognized = QStringLiteral("Misrecognized");
const QString kRowPosition = QStringLiteral("RowPosition");
const QString kLeft = QStringLiteral("left");
const QString kTop = QStringLiteral("top");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kRow = QStringLiteral("row");
const QString kPosition = QStringLiteral("position");

// A double cut toward zero into an int; stored or dropped numbers may be anything, and a cast of a
// value outside int is undefined, so those are held at int's ends (NaN reads as 0).
int cutToInt(double value)
{
    // NaN fails both comparisons below and would reach the cast, so it is sorted out first.
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(value);
}

// A percentage of the rectangle table's display, rounded by adding 0.5 and cutting toward zero.
int percent(double fraction)
{
    return cutToInt(100.0 * fraction + 0.5);
}

bool isNullFace(const QRectF &face)
{
    return face.width() == 0.0 && face.height() == 0.0;
}

QString statusText(int status)
{
    switch (status) {
    case Recognized:
        return QStringLiteral("Recognized");
    case Confirmed:
        return QStringLiteral("Confirmed");
    case Misrecognized:
        return QStringLiteral("Misrecognized");
    case Ignored:
        return QStringLiteral("Ignored");
    default:
        return {};
    }
}

// Empty parts are left out and come back as the defaults of readFace. The pictures are not stored:
// a face just read has imagesStale set, so they are fetched anew.
QJsonObject writeFace(const FaceItem &item)
{
    QJsonObject face;
    face[kFace] = QJsonObject{
        {kLeft, item.face.left()}, {kTop, item.face.top()}, {kWidth, item.face.width()}, {kHeight, item.face.height()}};
    face[kStatus] = item.status;
    if (!item.recognized.isEmpty())
        face[kRecognized] = item.recognized;
    if (!item.misrecognized.isEmpty()) {
        QJsonArray keys;
        // A QSet has no fixed order, so the same faces may give different bytes from one run to
        // the next.
        for (const QString &key : item.misrecognized)
            keys.append(key);
        face[kMisrecognized] = keys;
    }
    if (item.rowPosition.arranged())
        face[kRowPosition] = QJsonObject{{kRow, item.rowPosition.row}, {kPosition, item.rowPosition.position}};
    return face;
}

// Accepts any object: a value that is missing or of another type becomes 0, empty or unarranged,
// and the status is not checked against the enumeration.
FaceItem readFace(const QJsonObject &stored)
{
    FaceItem item;
    const QJsonValue face = stored[kFace];
    if (face.isObject()) {
        const QJsonObject r = face.toObject();
        item.face = QRectF(r[kLeft].toDouble(), r[kTop].toDouble(), r[kWidth].toDouble(), r[kHeight].toDouble());
    }
    item.status = stored[kStatus].toInt();
    item.recognized = stored[kRecognized].toString();
    for (const QJsonValue &key : stored[kMisrecognized].toArray())
        item.misrecognized.insert(key.toString());
    const QJsonObject place = stored[kRowPosition].toObject();
    // Without this test a face with no stored place would read as row 0, position 0. The two
    // numbers are read differently: toInt turns a fraction into 0 and cutToInt cuts it, so a row
    // of 1.5 becomes 0 and a position of 2.7 becomes 2.
    if (!place.isEmpty())
        item.rowPosition = {place[kRow].toInt(), cutToInt(place[kPosition].toDouble())};
    return item;
}

// Whether the root of a binary JSON document declares no more bytes than follow its header. Qt 5.15
// adds that size to the header's in 32 bits, so a size near 4 GiB wraps, passes Qt's own length
// check, and its validator then reads past the data.
bool rootFitsBytes(const QByteArray &bytes)
{
    constexpr int kHeaderSize = 8; // "qbjs" and the version
    constexpr int kRootSizeSize = 4;
    if (bytes.size() < kHeaderSize + kRootSizeSize)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + kHeaderSize;
    // The lowest byte comes first: 44, 1, 0, 0 give 44 + 256 = 300, which passes when there are at
    // least 308 bytes in all.
    const quint32 rootSize = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    return rootSize <= quint32(bytes.size() - kHeaderSize);
}

} // namespace

// Either source may be null; images and description then answer with an empty list and an empty
// text.
GroupNamesFacesModel::GroupNamesFacesModel(GroupNamesFacesImagesSource *imagesSource,
                                           GroupNamesFacesDescriptionSource *descriptionSource, QObject *parent)
    : QAbstractTableModel(parent), m_imagesSource(imagesSource), m_descriptionSource(descriptionSource)
{
    // The cell values of columns 3 and 5, and the arrangement, travel in variants and queued calls.
    qRegisterMetaType<QList<QImage>>("QList<QImage>");
    qRegisterMetaType<QSet<QString>>("QSet<QString>");
    qRegisterMetaType<RowPosition>("RowPosition");
}

// --- Plain operations

QList<QRectF> GroupNamesFacesModel::faces() const
{
    QList<QRectF> out;
    out.reserve(m_faces.size());
    for (const FaceItem &item : m_faces)
        out.append(item.face);
    return out;
}

// Gives the row of a rectangle, or -1. Of two equal rectangles the later row is found, so the
// slots that take a rectangle do not reach the earlier one.
int GroupNamesFacesModel::indexOf(const QRectF &face) const
{
    if (m_indexStale) {
        m_index.clear();
        for (int row = 0; row < m_faces.size(); ++row)
            m_index[m_faces[row].face] = row; // the later of equal rectangles wins
        m_indexStale = false;
    }
    // Sizes can differ while the edges agree: from a left edge of 0.5, the widths 0 and 1e-17 both
    // end at 0.5 in a double.
    const auto found = m_index.find(face);
    // Equal in the map's order is equal edges: the size must match exactly as well.
    if (found == m_index.end() || found->first.width() != face.width() || found->first.height() != face.height())
        return -1;
    return found->second;
}

const FaceItem *GroupNamesFacesModel::find(const QRectF &face) const
{
    const int row = indexOf(face);
    return row < 0 ? nullptr : &m_faces[row];
}

FaceItem *GroupNamesFacesModel::find(const QRectF &face)
{
    const int row = indexOf(face);
    return row < 0 ? nullptr : &m_faces[row];
}

int GroupNamesFacesModel::status(const QRectF &face) const
{
    const FaceItem *item = find(face);
    return item ? item->status : Unrecognized;
}

QString GroupNamesFacesModel::recognizedKey(const QRectF &face) const
{
    const FaceItem *item = find(face);
    return item ? item->recognized : QString();
}

QSet<QString> GroupNamesFacesModel::misrecognizedKeys(const QRectF &face) const
{
    const FaceItem *item = find(face);
    return item ? item->misrecognized : QSet<QString>();
}

RowPosition GroupNamesFacesModel::rowPosition(const QRectF &face) const
{
    const FaceItem *item = find(face);
    return item ? item->rowPosition : RowPosition();
}

// The highest row in use plus one, so rows without faces in between count too: faces in rows 0 and
// 3 give 4.
int GroupNamesFacesModel::arrangedRowCount() const
{
    int count = 0;
    for (const FaceItem &item : m_faces) {
        if (item.rowPosition.arranged())
            count = qMax(count, item.rowPosition.row + 1);
    }
    return count;
}

QString GroupNamesFacesModel::rowName(int row) const
{
    return m_rowNames.value(row);
}

// Fills the gap with empty names: naming row 3 in a list of one name makes it four long. The list
// is not shortened here, so names past the rows in use stay and are stored with the others.
void GroupNamesFacesModel::setRowName(int row, const QString &name)
{
    if (row < 0)
        return;
    while (m_rowNames.size() <= row)
        m_rowNames.append(QString());
    m_rowNames[row] = name;
}

QList<GroupNamesFacesImagesSource::FacePair> GroupNamesFacesModel::images(const QString &key) const
{
    return m_imagesSource ? m_imagesSource->images(key) : QList<GroupNamesFacesImagesSource::FacePair>();
}

QString GroupNamesFacesModel::description(const QString &key) const
{
    return m_descriptionSource ? m_descriptionSource->description(key) : QString();
}

// --- Stored form

QByteArray GroupNamesFacesModel::faceData() const
{
    QJsonArray faces;
    for (const FaceItem &item : m_faces)
        faces.append(writeFace(item));
    QJsonObject root;
    root[kFaceItems] = faces;
    root[kRowNames] = QJsonArray::fromStringList(m_rowNames);
    // Qt 5.15 marks binary JSON deprecated, but it is the stored form the face data keeps.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument(root).toBinaryData();
    QT_WARNING_POP
}

// Replaces the whole content. Bytes that fail either check leave root empty, so the model ends up
// empty instead of keeping what it had.
void GroupNamesFacesModel::setFaceData(const QByteArray &bytes)
{
    QJsonObject root;
    if (rootFitsBytes(bytes)) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        root = QJsonDocument::fromBinaryData(bytes, QJsonDocument::Validate).object();
        QT_WARNING_POP
    }
    beginResetModel();
    m_faces.clear();
    for (const QJsonValue &face : root[kFaceItems].toArray())
        m_faces.append(readFace(face.toObject()));
    m_rowNames.clear();
    for (const QJsonValue &name : root[kRowNames].toArray())
        m_rowNames.append(name.toString());
    // Set before the reset ends, since views and listeners may look faces up as soon as they are
    // told of it.
    m_indexStale = true;
    endResetModel();
}

// --- Item model

int GroupNamesFacesModel::rowCount(const QModelIndex &parent) const
{
    // A table: no face has children.
    return parent.isValid() ? 0 : m_faces.size();
}

int GroupNamesFacesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QImage GroupNamesFacesModel::facePicture(const FaceItem &item) const
{
    QRectF cut = item.face;
    if (m_inflateX != 0.0 || m_inflateY != 0.0) {
        // The inflation is the share of the size to add, half of it on each side: a width of 0.2
        // from left 0.3 with m_inflateX at 0.5 gives a dx of 0.05, so the cut starts at 0.25 and
        // is 0.3 wide.
        const double dx = cut.width() * m_inflateX / 2;
        const double dy = cut.height() * m_inflateY / 2;
        const QRectF grown(cut.left() - dx, cut.top() - dy, cut.width() + 2 * dx, cut.height() + 2 * dy);
        // A face near the border is cut without its margin rather than clipped.
        const QRectF inside = grown.intersected(QRectF(0, 0, 1, 1));
        // Compared loosely, because intersected works the size out again from the edges and may
        // differ in the last digits.
        if (qFuzzyCompare(inside.x(), grown.x()) && qFuzzyCompare(inside.y(), grown.y()) &&
            qFuzzyCompare(inside.width(), grown.width()) && qFuzzyCompare(inside.height(), grown.height()))
            cut = grown;
    }
    const int w = m_image.width();
    const int h = m_image.height();
    // Only what lies inside the photograph: a stored rectangle may reach anywhere, and a copy beyond
    // the photograph would be made as large as it reaches.
    const QRect pixels(cutToInt(cut.left() * w), cutToInt(cut.top() * h), cutToInt(cut.width() * w),
                       cutToInt(cut.height() * h));
    return m_image.copy(pixels.intersected(m_image.rect()));
}

// Fills the cache from within a const method, as data calls it on display. The reference points
// into m_faces and holds only until that list changes. An empty key is put to the source as well.
const QList<QImage> &GroupNamesFacesModel::subjectPictures(int row) const
{
    FaceItem &cached = m_faces[row];
    if (cached.imagesStale) {
        cached.images.clear();
        for (const GroupNamesFacesImagesSource::FacePair &pair : images(cached.recognized))
            cached.images.append(pair.margined);
        cached.imagesStale = false;
    }
    return cached.images;
}

QVariant GroupNamesFacesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_faces.size() || index.column() >= ColumnCount)
        return {};
    const FaceItem &item = m_faces[index.row()];
    const bool display = role == Qt::DisplayRole;
    const bool edit = role == Qt::EditRole;
    // The edit role gives the value as kept, the display role the form to show, and other roles
    // get nothing. Edit is answered for the rectangle, status, key and rejected keys alone.
    switch (index.column()) {
    // Left 0.1, top 0.2, width 0.3 and height 0.4 show as (40,25,40,30).
    case RectangleColumn:
        if (isNullFace(item.face) || !(display || edit))
            return {};
        if (edit)
            return item.face;
        // Centre (vertical first) and size (height first), in percent.
        return QStringLiteral("(%1,%2,%3,%4)")
            .arg(percent(item.face.top() + item.face.height() / 2))
            .arg(percent(item.face.left() + item.face.width() / 2))
            .arg(percent(item.face.height()))
            .arg(percent(item.face.width()));
    case ImageColumn:
        if (display && !isNullFace(item.face))
            return facePicture(item);
        return {};
    case StatusColumn:
        if (edit)
            return item.status;
        if (display && item.status != Unrecognized)
            return statusText(item.status);
        return {};
    case RecognizedImagesColumn:
        return display ? QVariant::fromValue(subjectPictures(index.row())) : QVariant();
    case RecognizedKeyColumn:
        if (edit)
            return item.recognized;
        return display ? QVariant(description(item.recognized)) : QVariant();
    case MisrecognizedColumn:
        if (edit)
            return QVariant::fromValue(item.misrecognized);
        if (display)
            return item.misrecognized.isEmpty() ? QString(QLatin1String(""))
                                                : QStringLiteral("%1 misrecognized").arg(item.misrecognized.size());
        return {};
    case RowColumn:
    case PositionColumn:
        if (!display || !item.rowPosition.arranged())
            return {};
        return index.column() == RowColumn ? item.rowPosition.row : item.rowPosition.position;
    }
    return {};
}

// Writes the one value without the rules of the slots: a new key neither changes the status nor
// leaves the rejected keys.
bool GroupNamesFacesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_faces.size() || role != Qt::EditRole)
        return false;
    FaceItem &item = m_faces[index.row()];
    switch (index.column()) {
    case StatusColumn:
        item.status = value.toInt();
        break;
    case RecognizedKeyColumn:
        item.recognized = value.toString();
        item.imagesStale = true;
        break;
    case MisrecognizedColumn:
        item.misrecognized = value.value<QSet<QString>>();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {Qt::EditRole});
    return true;
}

QVariant GroupNamesFacesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case RectangleColumn:
            return QStringLiteral("Face Rectangle");
        case ImageColumn:
            return QStringLiteral("Face Image");
        case StatusColumn:
            return QStringLiteral("Status");
        case RecognizedImagesColumn:
            return QStringLiteral("Recognized Images");
        case RecognizedKeyColumn:
            return QStringLiteral("Recognized Key");
        case MisrecognizedColumn:
            return QStringLiteral("Misrecognized");
        default:
            break;
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GroupNamesFacesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return flags;
    // Each cell of a face takes a drop and the empty area adds no such flag, so dropMimeData can
    // tell from its parent which face was meant.
    flags |= Qt::ItemIsDropEnabled;
    const bool keyColumn = index.column() == RecognizedImagesColumn || index.column() == RecognizedKeyColumn;
    if (keyColumn && index.row() < m_faces.size() && !m_faces[index.row()].recognized.isEmpty())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList GroupNamesFacesModel::mimeTypes() const
{
    return {QString::fromLatin1(kMimeType)};
}

// Names the dragged face by its rectangle, in a payload of four doubles. QDataStream keeps them
// bit for bit, which the exact comparison in indexOf needs when they are read back.
QMimeData *GroupNamesFacesModel::mimeData(const QModelIndexList &indexes) const
{
    QSet<int> rows;
    for (const QModelIndex &index : indexes)
        rows.insert(index.row());
    // Several cells of one row are one face. With more rows the answer is null, on which Qt's
    // views start no drag.
    if (rows.size() != 1 || *rows.begin() < 0 || *rows.begin() >= m_faces.size())
        return nullptr;
    const QRectF face = m_faces[*rows.begin()].face;
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << face.left() << face.top() << face.width() << face.height();
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), payload);
    return data;
}

// Moves the subject from the dragged face to the one dropped on: the target becomes Confirmed with
// the key, and the source goes back to Unrecognized without one. The row and column arguments are
// unused, as the parent is the cell under the drop.
bool GroupNamesFacesModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                        const QModelIndex &parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType)) || !parent.isValid() ||
        parent.row() >= m_faces.size())
        return false;
    // The payload comes from outside: a short or damaged one names no face.
    QDataStream stream(data->data(QString::fromLatin1(kMimeType)));
    double left = 0, top = 0, width = 0, height = 0;
    stream >> left >> top >> width >> height;
    if (stream.status() != QDataStream::Ok)
        return false;
    const int from = indexOf(QRectF(left, top, width, height));
    const int to = parent.row();
    // A face dropped on itself would lose its key.
    if (from < 0 || from == to)
        return false;
    FaceItem &dragged = m_faces[from];
    FaceItem &target = m_faces[to];
    target.recognized = dragged.recognized;
    target.images = dragged.images;
    // The cache moves together with its flag, so pictures already fetched for the key are not
    // fetched again.
    target.imagesStale = dragged.imagesStale;
    target.status = Confirmed;
    dragged.recognized.clear();
    dragged.images.clear();
    dragged.imagesStale = true;
    dragged.status = Unrecognized;
    notify(from, StatusColumn, RecognizedKeyColumn);
    notify(to, StatusColumn, RecognizedKeyColumn);
    return true;
}

Qt::DropActions GroupNamesFacesModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

// --- Slots

void GroupNamesFacesModel::setImage(QImage image)
{
    m_image = image;
    emit imageReset(m_image);
}

void GroupNamesFacesModel::setInflate(double x, double y)
{
    if (x == m_inflateX && y == m_inflateY)
        return;
    m_inflateX = x;
    m_inflateY = y;
    if (!m_faces.isEmpty())
        emit dataChanged(index(0, ImageColumn), index(m_faces.size() - 1, ImageColumn));
}

// Starts over with new faces: the naming state and the places are gone, while m_rowNames stays as
// it was.
void GroupNamesFacesModel::reset(QList<QRectF> faces)
{
    beginResetModel();
    m_faces.clear();
    for (const QRectF &face : faces) {
        FaceItem item;
        item.face = face;
        m_faces.append(item);
    }
    m_indexStale = true;
    endResetModel();
    emit facesReset();
}

void GroupNamesFacesModel::add(QRectF face)
{
    beginInsertRows(QModelIndex(), m_faces.size(), m_faces.size());
    FaceItem item;
    item.face = face;
    m_faces.append(item);
    m_indexStale = true;
    endInsertRows();
}

// With equal rectangles the later row goes, and the earlier one becomes the one that lookups find.
void GroupNamesFacesModel::remove(QRectF face)
{
    const int row = indexOf(face);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_faces.removeAt(row);
    m_indexStale = true;
    endRemoveRows();
}

void GroupNamesFacesModel::notify(int row, int firstColumn, int lastColumn)
{
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

// The shared half of recognize and match. They set the status before it and announce the changed
// cells after it; what is announced from in here is a change of the rejected keys.
void GroupNamesFacesModel::giveKey(int row, const QString &key)
{
    FaceItem &item = m_faces[row];
    item.recognized = key;
    item.imagesStale = true;
    forgiveKey(row);
}

// Takes the face's current key out of its rejected ones, so the key must be assigned before the
// call. QSet::remove tells whether it was there, and the cell is announced only then.
void GroupNamesFacesModel::forgiveKey(int row)
{
    if (m_faces[row].misrecognized.remove(m_faces[row].recognized))
        notify(row, MisrecognizedColumn, MisrecognizedColumn);
}

// A key the face already has changes nothing, whatever the status: a confirmed face stays
// confirmed, and one marked Misrecognized is not turned back by the same answer. A different key
// replaces even a confirmed one, and an empty key takes the face back to Unrecognized.
void GroupNamesFacesModel::recognize(QRectF face, QString key)
{
    const int row = indexOf(face);
    if (row < 0 || m_faces[row].recognized == key)
        return;
    m_faces[row].status = key.isEmpty() ? Unrecognized : Recognized;
    giveKey(row, key);
    notify(row, StatusColumn, RecognizedKeyColumn);
}

// Unlike in recognize, the same key goes through while the status is not yet Confirmed, so
// matching a recognised face to its own key confirms it.
void GroupNamesFacesModel::match(QRectF face, QString key)
{
    const int row = indexOf(face);
    if (row < 0 || (m_faces[row].recognized == key && m_faces[row].status == Confirmed))
        return;
    m_faces[row].status = Confirmed;
    giveKey(row, key);
    notify(row, StatusColumn, RecognizedKeyColumn);
}

// Accepts the key the face has. If misrecognize had put that key among the rejected ones, it is
// taken out again.
void GroupNamesFacesModel::confirm(QRectF face)
{
    const int row = indexOf(face);
    if (row < 0)
        return;
    m_faces[row].status = Confirmed;
    forgiveKey(row);
    notify(row, StatusColumn, StatusColumn);
}

// The key stays in recognized while it joins the rejected ones, so confirm can still take the
// verdict back. A second call adds nothing to the set.
void GroupNamesFacesModel::misrecognize(QRectF face)
{
    const int row = indexOf(face);
    if (row < 0)
        return;
    FaceItem &item = m_faces[row];
    item.status = Misrecognized;
    item.misrecognized.insert(item.recognized);
    notify(row, StatusColumn, StatusColumn);
    notify(row, MisrecognizedColumn, MisrecognizedColumn);
}

void GroupNamesFacesModel::ignore(QRectF face)
{
    const int row = indexOf(face);
    if (row < 0)
        return;
    m_faces[row].status = Ignored;
    // Must come before the key is cleared, since forgiveKey reads it from the face; afterwards it
    // would look for an empty key.
    forgiveKey(row);
    m_faces[row].recognized.clear();
    m_faces[row].imagesStale = true;
    notify(row, StatusColumn, RecognizedKeyColumn);
}

// Goes further than ignore in dropping the rejected keys too. The place in the name rows stays.
void GroupNamesFacesModel::reset(QRectF face)
{
    const int row = indexOf(face);
    if (row < 0)
        return;
    FaceItem &item = m_faces[row];
    item.status = Unrecognized;
    item.recognized.clear();
    item.misrecognized.clear();
    item.imagesStale = true;
    notify(row, StatusColumn, MisrecognizedColumn);
}

// The arrangement replaces the one before: a face not in it loses its place, and an empty map
// clears the rows. Rectangles the model does not have are skipped, and the row names are left
// alone.
void GroupNamesFacesModel::arrange(QMap<QRectF, RowPosition> arrangement)
{
    for (FaceItem &item : m_faces)
        item.rowPosition = RowPosition();
    for (auto it = arrangement.constBegin(); it != arrangement.constEnd(); ++it) {
        if (FaceItem *item = find(it.key()))
            item->rowPosition = it.value();
    }
    // The places are all set by now, so a listener can already count the rows with
    // arrangedRowCount.
    emit facesArranged();
    if (!m_faces.isEmpty())
        emit dataChanged(index(0, RowColumn), index(m_faces.size() - 1, PositionColumn));
}
