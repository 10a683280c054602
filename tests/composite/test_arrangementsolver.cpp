#include "arrangementtesting.h"
#include "imaging/include/hvz/framemaths.h"

#include <gtest/gtest.h>

using namespace arrangementtesting;

namespace {

constexpr int kCorpusSize = 300;
constexpr unsigned kCorpusSeed = 20261215;

} // namespace

// Our solver and the python reference agree on a seeded corpus of small requests.
TEST(ArrangementSolver, AgreesWithTheReference)
{
    std::mt19937 random(kCorpusSeed);
    std::vector<Request> requests;
    QJsonArray json;
    for (int i = 0; i < kCorpusSize; ++i) {
        requests.push_back(randomRequest(random, Mix()));
        json.append(toJson(requests.back()));
    }
    const QJsonArray answers = referenceAnswers(json);
    ASSERT_EQ(answers.size(), kCorpusSize);
    int solved = 0;
    for (int i = 0; i < kCorpusSize; ++i) {
        std::vector<Placement> placements;
        const auto [ok, message] = solve(requests[size_t(i)], placements);
        solved += ok;
        EXPECT_EQ(compareWithReference(ok, message, placements, answers.at(i).toObject()), "") << "request " << i;
    }
    EXPECT_GT(solved, kCorpusSize / 2);
}

// The search never finds a cell larger than the largest at which the areas' plain grids hold the
// count; for one plain area grown by columns whenever that gives larger cells, it finds that one.
TEST(ArrangementSolver, NoCellLargerThanBruteForce)
{
    std::mt19937 random(kCorpusSeed + 1);
    Mix plain;
    plain.maxHoles = 0;
    plain.groups = false;
    plain.boards = false;
    plain.fixedRows = false;
    std::vector<Request> requests;
    QJsonArray json;
    for (int i = 0; i < 120; ++i) {
        Request r = randomRequest(random, plain);
        for (CArrangement::AREA &a : r.areaSet.areas)
            a.frame = hvzImage::ConvertRectUnits(a.frame, CArrangement::UnitsMillimetres);
        const int modes[] = {1, 2, 3, 5};
        r.flags = (r.flags & ~CArrangement::LayoutModeMask) | modes[i % 4];
        if (i % 2 == 0) {
            r.areaSet.areas.resize(1);
            if (i % 8 != 6)
                r.flags |= CArrangement::WideGrowth;
        }
        requests.push_back(r);
        json.append(toJson(r));
    }
    const QJsonArray answers = referenceAnswers(json, true);
    ASSERT_EQ(answers.size(), int(requests.size()));
    int equal = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        const Request &r = requests[i];
        std::vector<Placement> placements;
        if (!solve(r, placements).first)
            continue;
        const double brute = answers.at(int(i)).toObject()["brute"].toDouble();
        const double width = placements[0].cellSize.w;
        EXPECT_LE(width, brute * (1 + 1e-9));
        const int mode = r.flags & CArrangement::LayoutModeMask;
        if (r.areaSet.areas.size() == 1 && (r.flags & CArrangement::WideGrowth) && mode <= 3) {
            EXPECT_NEAR(width, brute, brute * 1e-9);
            ++equal;
        }
    }
    EXPECT_GT(equal, 10);
}
