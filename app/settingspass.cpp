/*
 * Runs the load and save functions of a row table, skipping null ones; saving is refused until a
 * load pass has finished.
 */
#include "app/settingspass.h"

#include "platform/settings/registrystore.h"

void SettingsPass::LoadAll()
{
    for (std::size_t i = 0; i < m_count; ++i)
        if (m_rows[i].load)
            m_rows[i].load();
    m_loaded = true;
}

bool SettingsPass::SaveAll()
{
    if (!m_loaded)
        return false;
    RegistryBatch batch;
    for (std::size_t i = 0; i < m_count; ++i)
        if (m_rows[i].save)
            m_rows[i].save();
    return true;
}
