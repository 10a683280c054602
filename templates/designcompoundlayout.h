#pragma once
// CDesignCompoundLayout: a design made of several pack layouts printed one after another on one long
// page, read from a compound layout file (templates/designcompoundlayoutfile.h). Each component is
// centred across the paper and turned a quarter when that fits the paper better; cuts go between the
// components. It is listed among the pack layouts (type code 0) and has only the printable version.
//
// The components are opened on the first request for the image or the cut marks and then live as
// long as the layout; a later change of a component file is not seen. A load that fails leaves the
// layout not loaded, so the next request tries again.
#include "imaging/include/hvz/records.h"
#include "templates/design.h"
#include "templates/designcompoundlayoutfile.h"
#include "templates/designlocation.h"

#include <memory>
#include <vector>

class CDesignTemplate;

class CDesignCompoundLayout : public CDesign {
public:
    struct Component {
        std::shared_ptr<CDesignTemplate> design; // a pack layout
        PageSize size;     // the layout's units, the design image's width and height in them, its turn
        double offset = 0; // start along the sequence
        bool rotated = false;
    };

    // An empty layout; OpenCompoundLayout gives one read from its file.
    CDesignCompoundLayout() = default;

    int GetType() const override { return 0; }
    int NoBarcodes() const override { return 0; }
    int KindProperty3() const override { return 1; }
    bool KindProperty4() const override { return false; }
    bool HasCutMarks() const override { return true; }

    // The composed page: a new design document of length x across (LeftRight) or across x length
    // (TopDown) in the layout's units, holding the top-level items of every component's image placed
    // and turned with the component (holes in a turned component keep upright), keyed by 16-bit
    // numbers counting the page's items from 0. A component without an image adds nothing. Raises
    // what loading raises; CMyException E_NOINTERFACE (jzb/ostrel/designcompoundlayout) when the
    // component cannot make a document or a renderer, other failures of it as COM errors; a
    // component image with a turned page raises hvzImage::IllegalMappingParameter, item frames in
    // units the page cannot take the other frame exceptions (imaging/include/hvz/framemaths.h).
    ComPtr<IImageItems> GetImage(bool fresh) override;
    // The page's cut marks, in the layout's units along the sequence.
    const CCutMarks &GetCutMarks() const override;
    // The component files in file order: their paths for a layout read from a file, the file texts
    // as written for one read from a database row.
    std::vector<CString> GetComponentFiles() const override;

    // Opens the components and lays them out, unless done already. Raises CMyException
    // E_FILE_INVALID (jzb/ostrel/designcompoundlayout) for paper units other than inches and
    // millimetres and for a component that is a template of another kind, and what opening a
    // component raises (E_FILE_INVALID for a file that is no template); the layout then stays as
    // it was.
    void LoadComponents() const;

    bool IsLoaded() const { return m_loaded; }
    const CDesignLocation &GetLocation() const { return m_location; }
    const DesignCompoundLayoutFile &GetFile() const { return m_file; }
    // The layout, built by LoadComponents: its frame units (3 inches, 4 millimetres), the components,
    // the largest extent of a component across the sequence and the sum of their extents along it.
    int GetUnits() const { return m_units; }
    const std::vector<Component> &GetComponents() const { return m_components; }
    double GetAcross() const { return m_across; }
    double GetLength() const { return m_length; }

private:
    friend std::unique_ptr<CDesignCompoundLayout> OpenCompoundLayout(const CDesignLocation &, bool);

    CDesignLocation m_location;
    DesignCompoundLayoutFile m_file;
    // Built on first use.
    mutable std::vector<Component> m_components;
    mutable CCutMarks m_cutMarks;
    mutable bool m_loaded = false;
    mutable int m_units = 0;
    mutable double m_across = 0;
    mutable double m_length = 0;
};

// The compound layout at the location (a file or a database row), read but not loaded; null when the
// location holds none, or with throwIfInvalid CMyException E_FILE_INVALID
// (jzb/ostrel/designcompoundlayout). Exceptions of the reader pass on.
std::unique_ptr<CDesignCompoundLayout> OpenCompoundLayout(const CDesignLocation &location, bool throwIfInvalid);

// The header a template set files a compound layout file under: type code 0, flags 0, identifier
// zero, save counter 0, the texts Description, Key, PriceCode, SizeCode, LimitCode (as item tags) and
// DefaultItem. For a file that is no compound layout the default header (type code -1), or with
// throwIfInvalid CMyException E_FILE_INVALID. Exceptions of the reader pass on.
CDesignHeader ReadCompoundLayoutHeader(const CString &path, bool throwIfInvalid);
