#pragma once
// Arrangement requests for the solver's tests: a seeded generator of varied requests, their JSON
// form for the python reference (tests/composite/arrangement_reference.py) and the comparison of
// its answers with ours.
#include "composite/arrangement.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <random>
#include <string>

namespace arrangementtesting {

using Request = CArrangement::REQUEST;
using Placement = CArrangement::PLACEMENT;

// Runs the solver without cancelling.
std::pair<bool, CString> solve(const Request &request, std::vector<Placement> &placements);

// What a generated request may use.
struct Mix {
    int minAreas = 1;
    int maxAreas = 4;
    int minCount = 1;
    int maxCount = 60;
    int maxHoles = 3;
    bool groups = true;
    bool boards = true;
    bool fixedRows = true;
};

Request randomRequest(std::mt19937 &random, const Mix &mix);

QJsonObject toJson(const Request &request, int cancelAt = 0);

// The text of a script beside the tests.
QString script(const char *name);
// A request as the key script (arrangement_key.py) describes it, every list in the order of its map.
QJsonObject keyJson(const Request &request);

// The reference's answers to the requests (with "brute" each also carries its brute-force cell
// width).
QJsonArray referenceAnswers(const QJsonArray &requests, bool brute = false);

// Empty when our answer equals the reference's: same result and message, the same cells in the same
// order within 1e-9 relative, the same order lists and boards.
std::string compareWithReference(bool ok, const CString &message, const std::vector<Placement> &placements,
                                 const QJsonObject &reference);

} // namespace arrangementtesting
