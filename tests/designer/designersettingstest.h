#pragma once
// A test with its own profile folder whose designer settings start as a fresh run's and are put
// back afterwards.
#include "designer/designersettings.h"
#include "tests/platform/settingsfixture.h"

class DesignerSettingsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_saved = GetDesignerSettings();
        GetDesignerSettings() = DesignerSettings();
    }
    void TearDown() override
    {
        GetDesignerSettings() = m_saved;
        SettingsTest::TearDown();
    }

private:
    DesignerSettings m_saved;
};
