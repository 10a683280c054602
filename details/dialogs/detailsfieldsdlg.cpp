/*
 * Builds the sheet of detail field pages and runs it on a working copy of the caller's levels.
 * Each page is given the special kinds listed for its level and that level's part of m_levels.
 * EditDetailFieldsInSheet copies the levels in, runs the sheet and copies them back after OK.
 */
#include "details/dialogs/detailsfieldsdlg.h"

#include "details/dialogs/detailsfieldsppg.h"
#include "details/detailsstrings.h"

namespace {

constexpr UINT IDS_DETAIL_FIELDS = 1024;
constexpr UINT IDS_FILE_FIELDS = 1026;
constexpr UINT IDS_FOLDER_FIELDS = 1027;
constexpr UINT IDS_SUBJECT_FIELDS = 1028;
constexpr UINT IDS_FAMILY_FIELDS = 1029;

} // namespace

CDetailsFieldsDlg::CDetailsFieldsDlg(QWidget *parent) : ui::PropertySheet(DetailsString(IDS_DETAIL_FIELDS), parent)
{
    m_ownedPages.push_back(std::make_unique<CDetailsFieldsPpg>(
        *this, IDS_SUBJECT_FIELDS,
        std::vector<int>{SpecialWholeName, SpecialFirstName, SpecialLastName, SpecialMiddleName, SpecialBirthdate,
                         SpecialUnique, SpecialEmail, SpecialSort, SpecialHeight, SpecialPassword, SpecialOrder},
        m_levels.itemFields, &m_levels.itemTags));
    m_ownedPages.push_back(std::make_unique<CDetailsFieldsPpg>(
        *this, IDS_FAMILY_FIELDS,
        std::vector<int>{SpecialUnique, SpecialEmail, SpecialPassword, SpecialSort, SpecialOrder},
        m_levels.familyFields, &m_levels.familyTags));
    m_ownedPages.push_back(std::make_unique<CDetailsFieldsPpg>(
        *this, IDS_FOLDER_FIELDS, std::vector<int>{SpecialUnique, SpecialSort, SpecialOrder}, m_levels.folderFields,
        &m_levels.folderTags));
    // File fields have no special kinds and no tags, hence the empty list and the null pointer.
    m_ownedPages.push_back(
        std::make_unique<CDetailsFieldsPpg>(*this, IDS_FILE_FIELDS, std::vector<int>{}, m_levels.fileFields, nullptr));
    // The order of adding sets the page positions, so it must agree with kSubjectsPage (0) to
    // kFilePage (3).
    for (const auto &page : m_ownedPages)
        AddPage(page.get());
}

CDetailsFieldsPpg &CDetailsFieldsDlg::FieldsPage(int index) const
{
    // The cast holds because the constructor adds pages of this one type.
    return static_cast<CDetailsFieldsPpg &>(*GetPage(index));
}

bool EditDetailFieldsInSheet(QWidget *parent, DetailLevels &levels)
{
    CDetailsFieldsDlg sheet(parent);
    // Filled before DoModal, so that the pages find the caller's fields when they are shown.
    sheet.m_levels = levels;
    if (sheet.DoModal() != IDOK)
        return false;
    levels = sheet.m_levels;
    return true;
}
