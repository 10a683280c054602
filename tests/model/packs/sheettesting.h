/*
 * Turns sheets and their parts into JSON objects and builds a sheet whose contents vary with a
 * number. SheetJson is the outer conversion: it calls IdsJson for the id lists and DesignsJson for
 * the designs block, and both can also be used alone for other records that hold such parts. The
 * property names form the contract with the Python script, so a field added to a sheet has to be
 * added here as well before the script can see it.
 */
#pragma once
// Sample sheets for the sheet tests, each with its JSON form for packs_records.py.
#include "model/packs/sheet.h"

#include <QJsonArray>
#include <QJsonObject>

#include <utility>

inline QJsonArray IdsJson(const std::vector<CString> &ids)
{
    QJsonArray out;
    for (const CString &id : ids)
        out.append(id.qstring());
    return out;
}

// The array follows the set's own iteration order, which need not be the order in which the ids
// were put in.
inline QJsonArray IdsJson(const CIdSet &ids)
{
    return IdsJson(std::vector<CString>(ids.begin(), ids.end()));
}

inline QJsonObject DesignsJson(const CSheetDesigns &designs)
{
    const CSheetDesign &d = designs.Design;
    return {{"value", int(designs.Value)},
            {"item", designs.Item.qstring()},
            {"flags", int(d.Flags)},
            {"layout", d.Layout.qstring()},
            {"across", d.FormNoAcross},
            {"down", d.FormNoDown},
            {"landscape", d.FormLandscape},
            {"units", int(d.FormUnits)},
            {"explicitSize", d.FormExplicitSize},
            {"formWidth", d.FormWidth},
            {"formHeight", d.FormHeight},
            {"formGapVertical", d.FormGapVertical},
            {"formGapHorizontal", d.FormGapHorizontal},
            {"formMarginLeft", d.FormMarginLeft},
            {"formMarginTop", d.FormMarginTop},
            {"flow", int(d.Flow)},
            {"duplicateCount", d.DuplicateCount},
            {"duplicatePlace", int(d.DuplicatePlace)}};
}

// The key is a separate argument because it is not taken from the sheet; the caller has to pass
// the one under which the sheet is stored.
inline QJsonObject SheetJson(const CString &key, const CSheet &sheet)
{
    const CItemsSet &items = sheet.Items;
    // Labels go out as [id, label] pairs in an array, which keeps the order of GetLabels; a
    // QJsonObject would sort them by name.
    QJsonArray labels;
    for (const auto &[id, label] : items.GetLabels())
        labels.append(QJsonArray{id.qstring(), label.qstring()});
    // The sort keys are split into three parallel arrays: position i in each of them belongs to
    // the same key, so all three must be appended to in every pass.
    QJsonArray types, fields, ascending;
    for (const CSortKey &k : sheet.Settings.Sort.keys) {
        types.append(int(k.Type));
        fields.append(k.Field.qstring());
        ascending.append(k.Ascending ? 1 : 0);
    }
    const CSheetSettings &s = sheet.Settings;
    return {
        {"key", key.qstring()},
        {"description", sheet.Description.qstring()},
        {"pose", sheet.ImagePose.qstring()},
        {"view", sheet.ImageView.qstring()},
        {"items", QJsonObject{{"lists", QJsonArray{IdsJson(items.includedFolders), IdsJson(items.includedSubjects),
                                                   IdsJson(items.excludedFolders), IdsJson(items.excludedSubjects)}},
                              {"first", IdsJson(items.firstIds)},
                              {"second", IdsJson(items.secondIds)},
                              {"labels", labels}}},
        {"settings", QJsonObject{{"sortTypes", types},
                                 {"sortFields", fields},
                                 {"sortAscending", ascending},
                                 {"unmatched", int(s.UnmatchedWhat)},
                                 {"extra", s.ExtraFlag},
                                 {"whatImages", int(s.WhatImages)},
                                 {"pageBreak", int(s.PageBreak)},
                                 {"hasFilterOrdered", s.HasFilterOrdered},
                                 {"filterOrdered", s.FilterOrdered},
                                 {"filterOrder", s.FilterOrder.qstring()}}},
        {"designs", DesignsJson(sheet.Designs)},
        {"value", int(sheet.Value)}};
}

// A sheet that sets every field from `n`, with texts beyond 7-bit ASCII.
inline CSheet SampleSheet(int n)
{
    CSheet sheet;
    sheet.Description = CString(u"Sheet \u00e9 ") + CString(QString::number(n));
    // The remainder by 3 picks the combination: n = 3 leaves pose and view empty, n = 4 sets only
    // the pose and n = 5 sets both.
    if (n % 3 != 0)
        sheet.ImagePose = u"pose";
    if (n % 3 == 2)
        sheet.ImageView = u"view \u0416";
    sheet.Items.includedFolders = {u"", CString(QString::number(n))};
    // As text "10" comes before "9", as numbers after it, so these ids make the ordering rule of
    // the list visible.
    sheet.Items.includedSubjects = {u"10", u"9", u"A"};
    sheet.Items.excludedFolders = {};
    sheet.Items.excludedSubjects = {CString(QString::number(n + 100))};
    sheet.Items.firstIds = {u"3", u"1"};
    sheet.Items.secondIds = {u"b"};
    sheet.Items.SetLabel(u"9", u"nine");
    sheet.Items.SetLabel(u"10", u"ten \u00fc");
    // Only the second sort key is replaced, so the default sort must already hold at least two;
    // the others keep their defaults.
    sheet.Settings.Sort.keys[1] = CSortKey{256, 0, u"{name}", n % 2 == 0};
    sheet.Settings.UnmatchedWhat = n % 2;
    sheet.Settings.ExtraFlag = BYTE(n % 2);
    // For n of 0 or more these two never get the same value (n = 4 gives 1 and 2, n = 5 gives 2
    // and 0), so a mix-up of the two fields shows.
    sheet.Settings.WhatImages = n % 3;
    sheet.Settings.PageBreak = (n + 1) % 3;
    sheet.Settings.HasFilterOrdered = BYTE(n % 2);
    sheet.Settings.FilterOrdered = BYTE(n % 2); // without HasFilterOrdered it is not stored
    sheet.Settings.FilterOrder = n % 4 == 0 ? CString(u"\t") : CString();
    sheet.Designs.Value = n * 7;
    sheet.Designs.Item = u"item.tpl";
    CSheetDesign &d = sheet.Designs.Design;
    d.Flags = CSheetDesign::UsesLayout | CSheetDesign::Stacked;
    d.Layout = u"layout";
    d.FormNoAcross = SHORT(n % 5 + 1);
    d.FormNoDown = -2;
    d.FormLandscape = 0;
    d.FormUnits = 4;
    d.FormExplicitSize = 1;
    d.FormWidth = 210.5 + n;
    d.FormHeight = -297.25;
    // 1e-3 has no exact binary form, unlike 210.5 or -297.25, so it comes back equal only if the
    // full double precision is kept on the way.
    d.FormGapVertical = 1e-3;
    d.FormGapHorizontal = 2;
    d.FormMarginLeft = 3;
    d.FormMarginTop = 4;
    d.Flow = 1;
    d.DuplicateCount = 3;
    d.DuplicatePlace = 1;
    sheet.Value = -n;
    return sheet;
}
