#pragma once
// The thirteen template kinds (designkinds.def): each answers its type code and kind properties;
// the composite page also names its version images differently ("Rotated" / "NonRotated").
#include "templates/designtemplate.h"

// The answers of one kind.
struct DesignKindInfo {
    int type;
    int noBarcodes;
    int kindProperty3;
    bool kindProperty4;
    bool hasCutMarks;
    bool allowsHoles;
    bool allowsOrientationVersions;
    bool allowsPreviewVersion;
    bool allowsCustomerVersion;
};

// A template of a kind; the named classes below give it their row of the table.
class CDesignKind : public CDesignTemplate {
public:
    explicit CDesignKind(const DesignKindInfo &info) : m_info(info) {}
    int GetType() const override { return m_info.type; }
    int NoBarcodes() const override { return m_info.noBarcodes; }
    int KindProperty3() const override { return m_info.kindProperty3; }
    bool KindProperty4() const override { return m_info.kindProperty4; }
    bool HasCutMarks() const override { return m_info.hasCutMarks; }
    bool AllowsHoles() const override { return m_info.allowsHoles; }
    bool AllowsOrientationVersions() const override { return m_info.allowsOrientationVersions; }
    bool AllowsPreviewVersion() const override { return m_info.allowsPreviewVersion; }
    bool AllowsCustomerVersion() const override { return m_info.allowsCustomerVersion; }

private:
    const DesignKindInfo &m_info;
};

// A kind whose only version is the printable one, its variants named "Rotated" (horizontal) and
// "NonRotated" (vertical).
class CDesignRotatedKind : public CDesignKind {
public:
    using CDesignKind::CDesignKind;
    CString GetImageName(int version) const override;
    CString GetHorizontalImageName(int version) const override;
    CString GetVerticalImageName(int version) const override;
};

#define DESIGN_KIND(Class, Base, type, ...)                                                                            \
    extern const DesignKindInfo k##Class;                                                                              \
    class Class : public Base {                                                                                        \
    public:                                                                                                            \
        Class() : Base(k##Class) {}                                                                                    \
    };
#include "templates/designkinds.def"
#undef DESIGN_KIND
