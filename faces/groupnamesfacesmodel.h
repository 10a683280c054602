#pragma once
// The faces found in one group photograph, as one table model shared by the face-naming wizard, its
// pages, the face image widget and the face-naming dialog: per face its rectangle, recognition
// status, subject key, wrongly recognised keys and place in the name rows; beside them the
// photograph, the row names and the margins by which face pictures are cut larger than the face.
// Faces are named by their exact rectangle (faces/faceitem.h); an operation on a rectangle that is no
// face changes nothing and a query on one answers its empty value.
#include "faces/faceitem.h"
#include "faces/groupnamesfacessources.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QMap>
#include <map>

class GroupNamesFacesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        RectangleColumn = 0,
        ImageColumn = 1,
        StatusColumn = 2,
        RecognizedImagesColumn = 3,
        RecognizedKeyColumn = 4,
        MisrecognizedColumn = 5,
        RowColumn = 6,
        PositionColumn = 7,
        ColumnCount = 8
    };
    // The one drag format: the dragged face's rectangle as four big-endian doubles (left, top, width,
    // height) of a QDataStream.
    static const char *const kMimeType;

    // The sources are the caller's and outlive the model.
    GroupNamesFacesModel(GroupNamesFacesImagesSource *imagesSource, GroupNamesFacesDescriptionSource *descriptionSource,
                         QObject *parent = nullptr);

    QList<QRectF> faces() const;
    // The face's row; -1 when the rectangle is no face. Of two faces with one rectangle, the later.
    int indexOf(const QRectF &face) const;
    int status(const QRectF &face) const;
    QString recognizedKey(const QRectF &face) const;
    QSet<QString> misrecognizedKeys(const QRectF &face) const;
    RowPosition rowPosition(const QRectF &face) const;
    // 1 + the highest row of an arranged face; 0 when none is arranged.
    int arrangedRowCount() const;
    // The row's name; empty outside the list.
    QString rowName(int row) const;
    // Grows the list with empty names as needed; a negative row changes nothing. No signal.
    void setRowName(int row, const QString &name);
    QList<GroupNamesFacesImagesSource::FacePair> images(const QString &key) const;
    QString description(const QString &key) const;

    // The stored form: Qt's binary JSON ("qbjs", version 1) of {"FaceItems": [...], "RowNames":
    // [...]}; each face {"Face": {left, top, width, height}, "Status", and only when set "Recognized",
    // "Misrecognized" (array of keys) and "RowPosition" {row, position}}. Pictures are not stored.
    QByteArray faceData() const;
    // Replaces the faces and row names by the stored form inside one model reset; bytes that do not
    // validate give no faces and no row names. Lenient: a member of the wrong type reads as its
    // empty value. The photograph and the margins stay; facesReset is not emitted.
    void setFaceData(const QByteArray &bytes);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The edit role of columns 2 (status), 4 (key) and 5 (misrecognised set) only.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    // The face of the one row the indexes cover; nothing for indexes of several rows.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // Moves the dragged face's key and pictures onto the face dropped on, which becomes Confirmed;
    // the dragged face becomes Unrecognized without key.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

signals:
    void imageReset(QImage image);
    void facesReset();
    void facesArranged();

public slots:
    void setImage(QImage image);
    // The margin factors of face pictures: each side grows by half the factor times the face's size.
    void setInflate(double x, double y);
    // New faces for the rectangles, in order; the row names and photograph stay.
    void reset(QList<QRectF> faces);
    void add(QRectF face);
    void remove(QRectF face);
    // The status rules: recognize and match give a key (an empty key unrecognises), confirm and
    // misrecognize judge the key given, ignore drops it, reset (one face) forgets all of it.
    void recognize(QRectF face, QString key);
    void confirm(QRectF face);
    void misrecognize(QRectF face);
    void ignore(QRectF face);
    void match(QRectF face, QString key);
    void reset(QRectF face);
    // Every face unarranged, then each entry's face given its place; entries naming no face are
    // skipped.
    void arrange(QMap<QRectF, RowPosition> arrangement);

private:
    // The face named by the rectangle, or null.
    FaceItem *find(const QRectF &face);
    const FaceItem *find(const QRectF &face) const;
    QImage facePicture(const FaceItem &item) const;
    const QList<QImage> &subjectPictures(int row) const;
    // Gives the face a new key: its pictures go stale and the key leaves its misrecognised set
    // (notice 5..5 when it was there).
    void giveKey(int row, const QString &key);
    // Takes the face's own key out of its misrecognised set, with notice 5..5 when it was there.
    void forgiveKey(int row);
    void notify(int row, int firstColumn, int lastColumn);

    GroupNamesFacesImagesSource *m_imagesSource;
    GroupNamesFacesDescriptionSource *m_descriptionSource;
    QImage m_image;
    double m_inflateX = 0.0;
    double m_inflateY = 0.0;
    // Mutable for the picture cache, filled on reading.
    mutable QList<FaceItem> m_faces;
    // Rectangle to row, rebuilt on the first lookup after the list changed.
    mutable std::map<QRectF, int> m_index;
    mutable bool m_indexStale = true;
    QStringList m_rowNames;
};
