#pragma once
// What the print dialogs' tests share: the print settings put back to their defaults, a modal run
// that a queued step works, and a document over a store of group pages (each with a title, whether
// it has a photograph, its versions and Names-mode copies, its folder's subjects and name rows, and
// the subjects' ordered group components by version), which the benchmark uses too.
#include "platform/ui/dialogs/dialog.h"
#include "print/print.h"
#include "render/pages/page.h"
#include "tests/document/storetest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMetaObject>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace printdlgtest {

struct GroupPageData {
    CString key;
    CString title;
    bool hasImage = true;
    CGroupVersions versions;
    CGroupCopies copies;
    std::vector<CString> subjects; // of the page's folder
    CGroupNames rows;
};

class GroupStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    std::vector<GroupPageData> pages;
    // subject -> component text -> version -> count
    std::map<CString, std::map<CString, std::map<CString, int>>> orders;

    const GroupPageData &page(const CString &key)
    {
        if (m_index.size() != pages.size()) {
            m_index.clear();
            for (std::size_t i = 0; i < pages.size(); ++i)
                m_index[pages[i].key] = i;
        }
        const auto found = m_index.find(key);
        if (found == m_index.end())
            throw std::invalid_argument("no such group page");
        return pages[found->second];
    }
    IdList GetGroupPages() override
    {
        IdList keys;
        for (const GroupPageData &p : pages)
            keys.append(p.key);
        return keys;
    }
    CString GetGroupPageName(const CString &key) override { return page(key).title; }
    DescriptionPair GetGroupPageDescription(const CString &key) override { return {page(key).title, CString()}; }
    CGroupImages GetGroupPageImages(const CString &key) override
    {
        CGroupImages images;
        if (page(key).hasImage)
            images.Insert(0, {CString(u"photo-") + key, CString(), CString()});
        return images;
    }
    CGroupVersions GetGroupPageVersion(const CString &key) override { return page(key).versions; }
    CGroupCopies GetGroupPageCopies(const CString &key) override { return page(key).copies; }
    CGroupNames GetGroupPageNames(const CString &key) override { return page(key).rows; }
    CString GetGroupPageFolder(const CString &key) override { return CString(u"folder-") + key; }
    IdList GetFolderItems(const CString &folder) override
    {
        IdList subjects;
        for (const CString &s : page(CString(folder.qstring().mid(7))).subjects)
            subjects.append(s);
        return subjects;
    }
    std::map<CString, std::map<CString, int>> GetOrderItemComponents(const CObjectID &object, INT32) override
    {
        const auto found = orders.find(object.id);
        return found == orders.end() ? std::map<CString, std::map<CString, int>>() : found->second;
    }

private:
    std::map<CString, std::size_t> m_index; // page key -> position in pages
};

// A version list holding the base version and further versions of the codes.
inline CGroupVersions Versions(std::initializer_list<const char *> codes)
{
    CGroupVersions versions;
    for (const char *code : codes) {
        CGroupVersion version;
        version.Code = CString(code);
        versions.AddVersion(version);
    }
    return versions;
}

// A document whose store is a GroupStore while it lives.
struct GroupDocument {
    ScopedStoreKinds kinds{factoryOf<GroupStore>()};
    std::unique_ptr<CTheDocument> document = std::make_unique<CTheDocument>(2);
    GroupStore &store = static_cast<GroupStore &>(*document->GetImplementation());
};

// A 4 x 6 inch page without a design, drawn as a blank sheet; drawing it fails when asked to.
class PlainPage : public CPage {
public:
    PlainPage() : CPage(nullptr) {}
    hvzImage::THvzSize GetPageSize() override { return {3, 4, 6, 0}; }
    ComPtr<IImage> GetComposition(INT32) override { return nullptr; }
    void DrawBackground(RenderDevice &, INT32, const DrawingRecord *, const hvzImage::THvzFrame *,
                        const hvzImage::THvzRegion *, INT32, INT32) override
    {
        ++draws;
        if (fails)
            throw std::runtime_error("no picture");
    }
    bool fails = false;
    int draws = 0;
};

// The settings the dialogs read and write, as a fresh program has them.
inline void ResetPrintSettings()
{
    CPrint &p = CPrint::GetInstance();
    p.SetPrinter(PrinterChoice());
    p.SetBmpDumpPlugin(CPrinterPluginInfo());
    p.ToScript = kOutputPrinter;
    p.IcmProfileBZX = p.IcmProfileBitmap = p.IcmProfilePDF = CString();
    p.PickBestSize = 0;
    p.UseCustomSizesOnly = p.SendSeparatePages = false;
    p.Align = 1;
    p.CutMarksOn = true;
    p.BitmapDPI = 300;
    p.BitmapFormat = 10;
    p.BitmapRotate = 0;
    p.ToFile = 0;
    p.FilenamePathPrinter = p.FilenamePathBZX = p.FilenamePathBitmap = p.FilenamePathPDF = CString();
    p.ToFileRerender = p.ToFileCopies = false;
    p.FilenamePre = CString();
    p.FilenameUse = 2;
    p.FilenameExt = CString("jpg");
    p.FilenameNextNo = 1;
    p.Mirror = false;
    p.BackprintText = CString("@page");
    p.LUT = CString();
    p.LUTs = LUTList();
    p.Sharpen = SharpenValues();
    p.CopiesOne = true;
    p.CopiesExtra = 0;
    p.UseDrafts = false;
    p.BatchPrint = 0;
    p.PrintCutter = false;
    p.PrintIndexLine = false;
    p.PDF_DPI = 300;
}

// Clicks a control as a user does: check boxes and radio buttons on their box, whose text may end
// before the middle of the control.
inline void ClickControl(QWidget *control)
{
    const bool boxed = qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control);
    QTest::mouseClick(control, Qt::LeftButton, {},
                      boxed ? QPoint(control->height() / 2, control->height() / 2) : control->rect().center());
}

inline void Click(ui::Dialog &dialog, UINT id)
{
    ClickControl(dialog.GetDlgItem(id));
}

inline QComboBox *Combo(const ui::Dialog &dialog, UINT id)
{
    return qobject_cast<QComboBox *>(dialog.GetDlgItem(id));
}

// Runs the dialog modally while `act` works it; the dialog's result.
template <class Dialog> int RunModal(Dialog &dialog, const std::function<void(Dialog &)> &act)
{
    QMetaObject::invokeMethod(
        &dialog, [&] { act(dialog); }, Qt::QueuedConnection);
    return dialog.DoModal();
}

} // namespace printdlgtest
