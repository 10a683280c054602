#pragma once
// Form XObjects: a content with its bounding box and matrix, written by Document::AddForm. A group
// form carries a group dictionary; a transparency group is the kind a luminosity soft mask paints.
#include "print/pdf/content.h"
#include "print/pdf/object.h"

namespace pdf {

// A form's bounding box.
struct Box {
    double x0, x1; // horizontal range
    double y0, y1; // vertical range
};

// A form's matrix, from its own space to the space it is painted in.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
};

class Form : public Content {
public:
    Form(double width, double height, const Box &box, const Matrix &matrix = Matrix())
        : Content(width, height), m_box(box), m_matrix(matrix)
    {
    }

    const Box &BoundingBox() const { return m_box; }
    const Matrix &FormMatrix() const { return m_matrix; }

    // Whether the form carries a group dictionary.
    virtual bool IsGroup() const { return false; }
    // Fills the group dictionary, made with the type "Group".
    virtual void GroupDictionary(Dictionary &) const {}

private:
    Box m_box;
    Matrix m_matrix;
};

class Group : public Form {
public:
    using Form::Form;
    bool IsGroup() const override { return true; }
};

// A group whose dictionary declares a transparency group in DeviceRGB.
class TransparencyGroup : public Group {
public:
    using Group::Group;
    void GroupDictionary(Dictionary &group) const override;
};

} // namespace pdf
