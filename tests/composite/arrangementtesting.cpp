/*
 * Generates random arrangement requests, turns them into JSON and compares the solver's answers
 * with those of a python reference. A test draws a request with randomRequest, runs solve on it,
 * sends its toJson form through referenceAnswers and passes both results to compareWithReference,
 * which describes the differences as text. keyJson is a separate form for the script that computes
 * request keys. The generator keeps no state of its own: everything random comes from the caller's
 * engine, so the order of draws decides what a seed produces.
 */
#include "arrangementtesting.h"

#include "tests/foundation/python.h"

#include <QJsonDocument>

#include <cmath>
#include <sstream>

namespace arrangementtesting {

using hvzImage::THvzFrame;
using hvzImage::THvzSize;

std::pair<bool, CString> solve(const Request &request, std::vector<Placement> &placements)
{
    return CArrangement::Solve(request, placements, [] { return false; });
}

namespace {

// The upper bound is excluded, unlike in pick.
double uniform(std::mt19937 &random, double lo, double hi)
{
    return std::uniform_real_distribution<double>(lo, hi)(random);
}

// Both bounds are included, so pick(random, 0, 2) gives 0, 1 or 2. The low bound must not exceed
// the high one.
int pick(std::mt19937 &random, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(random);
}

// The draw is below 1, so a p of 0 never succeeds and a p of 1 does.
bool chance(std::mt19937 &random, double p)
{
    return uniform(random, 0, 1) < p;
}

// The position of a value is its meaning here. compareWithReference lists frame values in this
// same order, so a change must be made in both places.
QJsonArray frameJson(const THvzFrame &f)
{
    return {f.units, f.cx, f.cy, f.w, f.h, f.rotation};
}

QJsonArray sizeJson(const THvzSize &s)
{
    return {s.units, s.w, s.h, s.rotation};
}

QJsonArray namesJson(const std::set<CString> &names)
{
    QJsonArray out;
    for (const CString &name : names)
        out.append(name.qstring());
    return out;
}

// A hole that covers one whole edge of the frame, or one inside it.
THvzFrame randomHole(std::mt19937 &random, const THvzFrame &f)
{
    // Kinds 3 to 5 share the default branch, so about half of the holes are not edge strips.
    const int kind = pick(random, 0, 5);
    const double depth = uniform(random, 0.1, 0.3);
    const double turn = chance(random, 0.2) ? 0.25 : 0;
    THvzFrame hole{f.units, f.cx, f.cy, 0, 0, 0};
    switch (kind) {
    case 0: // bottom strip
        // The strip is centred on the edge, so half of it lies outside the frame. With a height of
        // 100 and a depth of 0.2 the hole is 40 high and covers the last 20 of the frame. The
        // factor 1.2 lets it overhang by a tenth of the width at both ends, so no sliver of the
        // edge stays free.
        hole = {f.units, f.cx, f.cy + f.h * 0.5, f.w * 1.2, f.h * depth * 2, 0};
        break;
    case 1: // top strip
        hole = {f.units, f.cx, f.cy - f.h * 0.5, f.w * 1.2, f.h * depth * 2, 0};
        break;
    case 2: // left strip
        hole = {f.units, f.cx - f.w * 0.5, f.cy, f.w * depth * 2, f.h * 1.2, 0};
        break;
    default: { // inside
        const double w = f.w * uniform(random, 0.05, 0.3);
        const double h = f.h * uniform(random, 0.05, 0.3);
        // The centre moves by up to 0.4 of the frame and half a side is at most 0.15 of it, so an
        // unturned hole can reach 0.05 past an edge. A turned hole has its sides swapped.
        hole = {f.units,
                f.cx + uniform(random, -0.4, 0.4) * f.w,
                f.cy + uniform(random, -0.4, 0.4) * f.h,
                turn ? h : w,
                turn ? w : h,
                turn};
    }
    }
    return hole;
}

} // namespace

// The same engine state and mix give the same request with one standard library. Adding, removing
// or moving a draw changes everything drawn after it. An option switched off in the mix consumes
// no draw, because && skips its chance call, so changing the mix also shifts the sequence.
Request randomRequest(std::mt19937 &random, const Mix &mix)
{
    Request r;
    const int areas = pick(random, mix.minAreas, mix.maxAreas);
    const int mode = pick(random, 1, 5);
    // The mode from 1 to 5 is the base value, and the option flags are added to it with |=.
    r.flags = mode;
    if (chance(random, 0.3)) {
        r.flags |= CArrangement::Overlaps;
        // Each direction is 0 half of the time, so requests arise with the flag set and an overlap
        // in both directions, in one or in none.
        r.horizontalOverlap = chance(random, 0.5) ? 0 : uniform(random, 0.05, 0.3);
        r.verticalOverlap = chance(random, 0.5) ? 0 : uniform(random, 0.05, 0.3);
    }
    if (chance(random, 0.4))
        r.flags |= CArrangement::WideGrowth;
    if (chance(random, 0.3))
        r.flags |= CArrangement::TopDownTrim;
    r.count = pick(random, mix.minCount, mix.maxCount);
    r.cellShape = {CArrangement::UnitsRelative, double(pick(random, 2, 5)), double(pick(random, 2, 5)), 0};
    r.boardSize = {CArrangement::UnitsRelative, uniform(random, 1.5, 4), 1, 0};
    const std::set<CString> names[] = {{CString("a")}, {CString("b"), CString("c")}};
    const bool grouping = mix.groups && chance(random, 0.3);
    for (int i = 0; i < areas; ++i) {
        CArrangement::AREA a;
        const bool inches = chance(random, 0.2);
        // The ranges below are in millimetres. For an area in inches they are divided by 25.4, so
        // 127 becomes 5 and both kinds of area cover the same real sizes.
        const double unit = inches ? 1 / 25.4 : 1;
        a.frame = {inches ? CArrangement::UnitsInches : CArrangement::UnitsMillimetres,
                   uniform(random, 50, 250) * unit,
                   uniform(random, 50, 250) * unit,
                   uniform(random, 40, 260) * unit,
                   uniform(random, 30, 200) * unit,
                   0};
        const int holes = pick(random, 0, mix.maxHoles);
        for (int h = 0; h < holes; ++h)
            a.holes.push_back(randomHole(random, a.frame));
        a.align = pick(random, 0, 2);
        a.valign = pick(random, 0, 2);
        a.place = pick(random, 0, 4);
        a.mirror = pick(random, 0, 1);
        a.fill = pick(random, 0, 1);
        if (mix.boards && chance(random, 0.25))
            a.board = pick(random, 1, 5);
        if (mix.fixedRows && chance(random, 0.15))
            a.firstRow = pick(random, 1, 4);
        // Drawn independently of the first row, so the last row may be the smaller of the two.
        if (mix.fixedRows && chance(random, 0.15))
            a.lastRow = pick(random, 1, 4);
        // Area 0 stays ungrouped, and the rest take turns: areas 1 and 3 get {"a"}, area 2 gets
        // {"b", "c"}. The loop that fills the groups below repeats this rule and must change with
        // it.
        if (grouping && i > 0) {
            a.grouped = true;
            a.groups = names[(i - 1) % 2];
        }
        r.areaSet.areas.push_back(a);
    }
    if (grouping) {
        for (int g = 0; g < 2; ++g) {
            CArrangement::GROUP group;
            group.id = g + 1;
            // The maximum of 1 lets a group ask for a cell even when r.count / 3 rounds down to 0.
            group.count = pick(random, 0, std::max(1, r.count / 3));
            for (int i = 1; i < areas; ++i)
                if ((i - 1) % 2 == g)
                    group.areas.insert(i);
            // With two areas the second group has no members, and with one area neither has; such
            // groups are left out.
            if (!group.areas.empty())
                r.areaSet.groups[names[g]] = group;
        }
        if (chance(random, 0.5))
            r.ownNames = names[0];
    }
    if (chance(random, 0.3)) {
        r.areaSet.scaleX = uniform(random, 0.5, 2);
        r.areaSet.scaleY = uniform(random, 0.5, 2);
        r.areaSet.offsetX = uniform(random, -20, 20);
        r.areaSet.offsetY = uniform(random, -20, 20);
    }
    return r;
}

// Labels, areaGroups and subjectGroups are not written here, though keyJson writes them. cancelAt
// is passed on unchanged beside the request.
QJsonObject toJson(const Request &request, int cancelAt)
{
    QJsonArray areas;
    for (const CArrangement::AREA &a : request.areaSet.areas) {
        QJsonArray holes;
        for (const THvzFrame &hole : a.holes)
            holes.append(frameJson(hole));
        areas.append(QJsonObject{{"frame", frameJson(a.frame)},
                                 {"holes", holes},
                                 {"align", a.align},
                                 {"valign", a.valign},
                                 {"place", a.place},
                                 {"mirror", a.mirror},
                                 {"fill", a.fill},
                                 {"board", a.board},
                                 {"grouped", a.grouped},
                                 {"groups", namesJson(a.groups)},
                                 {"firstRow", a.firstRow},
                                 {"lastRow", a.lastRow}});
    }
    QJsonArray groups;
    // A group's key is a set of names, which cannot be a JSON member name, so each group becomes
    // an object that carries its names as a list.
    for (const auto &[names, group] : request.areaSet.groups) {
        QJsonArray indices;
        for (const int32_t i : group.areas)
            indices.append(i);
        groups.append(
            QJsonObject{{"names", namesJson(names)}, {"id", group.id}, {"count", group.count}, {"areas", indices}});
    }
    const CArrangement::AREA_SET &s = request.areaSet;
    return QJsonObject{{"areas", areas},
                       {"groups", groups},
                       {"scale", QJsonArray{s.scaleX, s.scaleY, s.offsetX, s.offsetY}},
                       {"shape", sizeJson(request.cellShape)},
                       {"boardSize", sizeJson(request.boardSize)},
                       {"count", request.count},
                       {"flags", request.flags},
                       {"overlap", QJsonArray{request.horizontalOverlap, request.verticalOverlap}},
                       {"ownNames", namesJson(request.ownNames)},
                       {"cancelAt", cancelAt}};
}

// An unreadable file gives an empty string and no error, so a wrong name shows up only in what the
// caller does with the text. TEST_SOURCE_DIR must be a string literal, because it is joined to the
// slash at compile time.
QString script(const char *name)
{
    QFile file(QStringLiteral(TEST_SOURCE_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject keyJson(const Request &r)
{
    QJsonArray areas;
    for (const CArrangement::AREA &a : r.areaSet.areas) {
        QJsonArray holes;
        for (const THvzFrame &h : a.holes)
            holes.append(frameJson(h));
        areas.append(QJsonObject{{"frame", frameJson(a.frame)},
                                 {"holes", holes},
                                 {"board", a.board},
                                 {"grouped", a.grouped},
                                 {"groups", namesJson(a.groups)},
                                 {"align", a.align},
                                 {"place", a.place},
                                 {"mirror", a.mirror},
                                 {"valign", a.valign},
                                 {"firstRow", a.firstRow},
                                 {"lastRow", a.lastRow},
                                 {"fill", a.fill}});
    }
    QJsonArray labels, groups, mapC, mapD;
    // Maps are written as lists of pairs. A QJsonObject would sort by its own rule and turn
    // numeric keys into strings, while the pairs keep the map's order, on which the key depends.
    for (const auto &[key, names] : r.areaSet.labels)
        labels.append(QJsonArray{key, namesJson(names)});
    for (const auto &[names, g] : r.areaSet.groups) {
        QJsonArray indices;
        for (const int32_t i : g.areas)
            indices.append(i);
        groups.append(QJsonObject{{"names", namesJson(names)}, {"id", g.id}, {"count", g.count}, {"areas", indices}});
    }
    for (const auto &[k, v] : r.areaSet.areaGroups)
        mapC.append(QJsonArray{k, v});
    for (const auto &[k, v] : r.areaSet.subjectGroups)
        mapD.append(QJsonArray{k.qstring(), v});
    const CArrangement::AREA_SET &s = r.areaSet;
    return QJsonObject{{"areas", areas},
                       {"labels", labels},
                       {"groups", groups},
                       {"mapC", mapC},
                       {"mapD", mapD},
                       {"scale", QJsonArray{s.scaleX, s.scaleY, s.offsetX, s.offsetY}},
                       {"shape", QJsonArray{r.cellShape.units, r.cellShape.w, r.cellShape.h, r.cellShape.rotation}},
                       {"count", r.count},
                       {"flags", r.flags},
                       {"ownNames", namesJson(r.ownNames)},
                       {"boardSize", QJsonArray{r.boardSize.units, r.boardSize.w, r.boardSize.h, r.boardSize.rotation}},
                       {"overlap", QJsonArray{r.horizontalOverlap, r.verticalOverlap}}};
}

// All requests go through a single python run, and the answers are matched to them by position. If
// the script cannot be opened the result is an empty array, so callers should check its size
// before indexing.
QJsonArray referenceAnswers(const QJsonArray &requests, bool brute)
{
    QFile script(QStringLiteral(TEST_SOURCE_DIR "/arrangement_reference.py"));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument input(QJsonObject{{"requests", requests}, {"brute", brute}});
    return RunPythonJson(QString::fromUtf8(script.readAll()), input).array();
}

namespace {

// The tolerance grows with the values: at 100 a difference of 1e-7 still passes. Against 0 nothing
// but 0 passes, since there is no absolute tolerance. The equality test comes first because
// subtracting equal infinities gives NaN, which would compare as different.
bool near(double a, double b)
{
    if (a == b)
        return true;
    constexpr double kRelative = 1e-9;
    return std::fabs(a - b) <= kRelative * std::max(std::fabs(a), std::fabs(b));
}

// Reports the first differing value and stops, which keeps one shifted frame from filling the
// message. A value absent from the reference's array reads as 0.
void compareValues(std::ostringstream &out, const char *what, size_t index, const std::vector<double> &ours,
                   const QJsonArray &theirs)
{
    for (size_t i = 0; i < ours.size(); ++i)
        if (!near(ours[i], theirs.at(int(i)).toDouble())) {
            out << what << " " << index << " value " << i << ": " << ours[i] << " vs " << theirs.at(int(i)).toDouble()
                << "; ";
            return;
        }
}

} // namespace

// Differences are gathered in one string so that a failing test shows them together. The result
// flag, message, counts and order lists must match exactly; sizes and frames go through near.
std::string compareWithReference(bool ok, const CString &message, const std::vector<Placement> &placements,
                                 const QJsonObject &reference)
{
    std::ostringstream out;
    if (ok != reference["ok"].toBool())
        out << "succeeded " << ok << " vs " << reference["ok"].toBool() << "; ";
    if (message.qstring() != reference["message"].toString())
        out << "message '" << message.qstring().toStdString() << "' vs '"
            << reference["message"].toString().toStdString() << "'; ";
    const QJsonArray theirs = reference["placements"].toArray();
    // Placements are paired by index, so with different counts the details would compare unrelated
    // things; only the counts are reported.
    if (placements.size() != size_t(theirs.size())) {
        out << "placements " << placements.size() << " vs " << theirs.size();
        return out.str();
    }
    for (size_t p = 0; p < placements.size(); ++p) {
        const Placement &ours = placements[p];
        const QJsonObject their = theirs.at(int(p)).toObject();
        const THvzSize &c = ours.cellSize;
        compareValues(out, "cell size of placement", p, {double(c.units), c.w, c.h, c.rotation},
                      their["cellSize"].toArray());
        const QJsonArray cells = their["cells"].toArray();
        // Skips the rest of this placement, its order and board included, and goes on with the
        // next.
        if (ours.cells.size() != size_t(cells.size())) {
            out << "placement " << p << " cells " << ours.cells.size() << " vs " << cells.size() << "; ";
            continue;
        }
        for (size_t i = 0; i < ours.cells.size(); ++i) {
            const THvzFrame &f = ours.cells[i];
            compareValues(out, "cell", i, {double(f.units), f.cx, f.cy, f.w, f.h, f.rotation},
                          cells.at(int(i)).toArray());
        }
        QJsonArray order;
        for (const int32_t k : ours.order)
            order.append(k);
        if (order != their["order"].toArray())
            out << "placement " << p << " order differs; ";
        if (ours.hasBoard != their["hasBoard"].toBool())
            out << "placement " << p << " has board differs; ";
        const THvzFrame &b = ours.boardFrame;
        // Compared even when neither side has a board, so the reference must also give the same
        // frame values for a placement without one.
        compareValues(out, "board of placement", p, {double(b.units), b.cx, b.cy, b.w, b.h, b.rotation},
                      their["board"].toArray());
    }
    return out.str();
}

} // namespace arrangementtesting
