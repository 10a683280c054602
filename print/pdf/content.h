#pragma once
// Content streams: what a page or form draws, as operators in a compressed text buffer, with the
// names under which it refers to other objects. Each name table maps an object number to a
// resource name and is kept in ascending object number, the order Document::BuildResources lists
// them in. Only the XObject table is filled by drawing; the font and soft-mask tables are there
// for content that names fonts or soft-mask graphics states itself.
#include "print/pdf/object.h"
#include "print/pdf/streamobject.h"

#include <map>
#include <string>

namespace pdf {

class Content : public BufferStreamObject {
public:
    using NameTable = std::map<ObjectRef, std::string>;

    // What is drawn is `width` by `height` points.
    Content(double width, double height) : BufferStreamObject(true), m_width(width), m_height(height) {}

    double Width() const { return m_width; }
    double Height() const { return m_height; }

    const NameTable &XObjectNames() const { return m_xobjectNames; }
    NameTable &FontNames() { return m_fontNames; }
    const NameTable &FontNames() const { return m_fontNames; }
    // Mask image number to the name of the graphics state whose soft mask is that image
    // (Document::GetSoftMaskState makes the state).
    NameTable &SoftMaskNames() { return m_softMaskNames; }
    const NameTable &SoftMaskNames() const { return m_softMaskNames; }

    // The name the content uses for the XObject `number`: on first use "Img" and the number of
    // names the table then holds (Img1, Img2, ... in order of first use).
    const std::string &XObjectName(ObjectRef number);
    // Paints the XObject, whose own space is the unit square, turned by `turns` full turns about
    // that square's origin and then placed in the rectangle at (x, y) of the given size. The plain
    // placement (0, 0, 1, 1, no turn) writes the name and "Do" alone; any other wraps them in
    // "q" ... "Q" with the matrices of Transform.
    void DrawXObject(ObjectRef number, double x, double y, double width, double height, double turns);
    // Writes the placement's matrices: scale and move unless the rectangle is exactly the unit
    // square at 0, 0, then the rotation unless there is no turn. Quarter turns use exact 0 and ±1.
    void Transform(double x, double y, double width, double height, double turns);

private:
    double m_width;
    double m_height;
    NameTable m_xobjectNames;
    NameTable m_fontNames;
    NameTable m_softMaskNames;
};

// The content of one page of `width` by `height` points.
class Page : public Content {
public:
    using Content::Content;
};

} // namespace pdf
