// The program-wide defaults that new job files start from.
#include "filestore/documentgqv.h"
#include "model/details/defaultdetails.h"
#include "tests/model/details/detailstesting.h"
#include "tests/platform/settingsfixture.h"

namespace {

// The defaults are process-wide: each test leaves them as it found them for the tests after it.
class DefaultDetailFields : public SettingsTest {
protected:
    void TearDown() override
    {
        GetDefaultDetailLevels(2) = m_saved;
        SettingsTest::TearDown();
    }

private:
    const DetailLevels m_saved = GetDefaultDetailLevels(2);
};

TEST_F(DefaultDetailFields, AreTheProgramWideRecord)
{
    DetailLevels levels;
    levels.itemFields = Fields({Field("i", "Pupil", SpecialWholeName)});
    levels.imageTags.entries[1].text = "@Pose";
    SetDefaultDetailFields(levels);

    DetailLevels &defaults = GetDefaultDetailFields();
    EXPECT_EQ(&defaults, &GetDefaultDetailLevels(2));
    EXPECT_EQ(defaults.itemFields, levels.itemFields);
    EXPECT_EQ(defaults.imageTags, levels.imageTags);
}

} // namespace
