/*
 * Turns two stored pane weights into a line position and a dragged position back into weights.
 * SplitPosition only reads the settings, while ClampSplit changes both flags and weights and then
 * works out the position in the same way. Load and Save keep the settings in the profile under
 * numbered keys.
 */
#include "orders/panesplit.h"

#include "platform/settings/profile.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <algorithm>

namespace {

CString key(int pane, const CString &word)
{
    CString name;
    // Pane 1 with the word "Visible" gives "Pane1Visible". Load and Save both build their names
    // here, so they cannot drift apart.
    name.Format(u"Pane%d%s", pane, word);
    return name;
}

// The weights' sum wraps as the stored 32-bit values always have, so damaged settings give a
// defined (and then clamped) answer rather than undefined overflow.
int total(const PaneSplitSettings &settings)
{
    return static_cast<int>(static_cast<unsigned>(settings.extent1) + static_cast<unsigned>(settings.extent2));
}

int firstShare(const PaneSplitSettings &settings, int sum)
{
    // A hidden second pane gives the first the whole sum, and a hidden first pane gives it 0, so
    // the line lands on an edge of the client.
    if (!settings.visible2)
        return sum;
    return settings.visible1 ? settings.extent1 : 0;
}

int inside(int position, PaneAxis client)
{
    // The lower bound is applied last, so it wins if the range is reversed.
    return std::max(client.lo, std::min(position, client.hi));
}

} // namespace

void PaneSplitSettings::Load(const CString &section, const CString &extentWord, int defaultExtent)
{
    visible1 = GetProfileInt(section, key(1, u"Visible"), 1) != 0;
    extent1 = static_cast<int>(GetProfileInt(section, key(1, extentWord), defaultExtent));
    visible2 = GetProfileInt(section, key(2, u"Visible"), 1) != 0;
    extent2 = static_cast<int>(GetProfileInt(section, key(2, extentWord), defaultExtent));
}

void PaneSplitSettings::Save(const CString &section, const CString &extentWord) const
{
    WriteProfileInt(section, key(1, u"Visible"), visible1 ? 1 : 0);
    WriteProfileInt(section, key(1, extentWord), extent1);
    WriteProfileInt(section, key(2, u"Visible"), visible2 ? 1 : 0);
    WriteProfileInt(section, key(2, extentWord), extent2);
}

bool SplitPosition(const PaneSplitSettings &settings, const PaneSplitGeometry &geometry, PaneAxis client,
                   int &position)
{
    if (!settings.visible1 && !settings.visible2) {
        position = ui::MulDiv(geometry.dividerCentre, client.hi, geometry.referenceExtent);
        return false;
    }
    const int sum = total(settings);
    // Weights 100 and 300 in a client from 0 to 800 put the line at 100 * 800 / 400 = 200. At 400
    // wide the same weights give 100.
    position = inside(ui::MulDiv(firstShare(settings, sum), client.hi, sum), client);
    return true;
}

bool ClampSplit(PaneSplitSettings &settings, const PaneSplitGeometry &geometry, PaneAxis client, int &position)
{
    const int incoming = position;
    int p = inside(position, client);
    // Weights that add up to less than the creation extent are replaced by the creation layout
    // with both panes shown. Small weights would make the scaling below coarse.
    if (total(settings) < geometry.referenceExtent) {
        settings.visible1 = settings.visible2 = true;
        settings.extent1 = geometry.dividerCentre;
        settings.extent2 = geometry.referenceExtent - geometry.dividerCentre;
    }
    const int sum = total(settings);
    // In a client too small for both panes the flags stay as they are, so a drag there only shifts
    // the weights.
    if (client.hi >= geometry.bothMinExtent) {
        settings.visible1 = p >= geometry.minExtent;
        settings.visible2 = client.hi - p >= geometry.minExtent;
    }
    // Hiding the second pane keeps the old proportion for when it returns. With weights 100 and
    // 100, minimum 100 and client 400, a drag to 350 leaves it 50, so it is hidden. Here p goes
    // back to 200, the weights stay 100 and 100, and the line ends at 400.
    if (!settings.visible2)
        p = ui::MulDiv(settings.extent1, client.hi, sum);
    settings.extent1 = ui::MulDiv(p, sum, client.hi);
    settings.extent2 = ui::MulDiv(client.hi - p, sum, client.hi);
    position = inside(ui::MulDiv(firstShare(settings, sum), client.hi, sum), client);
    return position != incoming;
}
