/*
 * Holds a fixed number of places for paths, newest first, with empty strings for unused places.
 * ReadList fills them from the profile, Add and Remove change them in memory only, and a caller
 * has to call WriteList to keep the changes.
 */
#include "platform/ui/window/recentfilelist.h"

#include "platform/settings/profile.h"

#include <QDir>
#include <QFileInfo>

namespace ui {
namespace {

// The file a path names: the canonical path when it exists, else the cleaned absolute path.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    // Links are resolved here, so two routes to one existing file compare equal; the result is
    // empty when the file does not exist.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

// A size of zero or less makes a list without places, on which Add does nothing.
CRecentFileList::CRecentFileList(const CString &section, const CString &entryFormat, int size, int maxDisplayLength)
    : m_section(section), m_entryFormat(entryFormat), m_maxDisplay(maxDisplayLength),
      m_entries(size_t(size > 0 ? size : 0))
{
}

void CRecentFileList::Add(const CString &path)
{
    if (m_entries.empty() || path.IsEmpty())
        return;
    const QString full = QDir::cleanPath(QFileInfo(path.qstring()).absoluteFilePath());
    const QString key = fileKey(full);
    // Starts at the last place, which is the one to lose when nothing matches; the loop can skip
    // that place because a match there has the same result.
    int found = GetSize() - 1;
    for (int i = 0; i < GetSize() - 1; ++i) {
        if (!m_entries[size_t(i)].IsEmpty() && fileKey(m_entries[size_t(i)].qstring()) == key) {
            found = i;
            break;
        }
    }
    MoveToTop(found, CString(full));
}

void CRecentFileList::MoveToTop(int index, const CString &path)
{
    // Runs from the bottom up so that each entry is copied before it is overwritten. With index 2,
    // entries 0 and 1 move to 1 and 2, and later ones stay.
    for (int i = index; i > 0; --i)
        m_entries[size_t(i)] = m_entries[size_t(i - 1)];
    m_entries[0] = path;
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetSize())
        return;
    m_entries.erase(m_entries.begin() + index);
    // Refills the end so that the number of places stays the same.
    m_entries.emplace_back();
}

CString CRecentFileList::GetDisplayName(int index) const
{
    if (index < 0 || index >= GetSize() || m_entries[size_t(index)].IsEmpty())
        return CString();
    QString name = QFileInfo(m_entries[size_t(index)].qstring()).fileName();
    if (name.isEmpty())
        name = m_entries[size_t(index)].qstring();
    if (m_maxDisplay > 3 && name.size() > m_maxDisplay) {
        // Three characters go to the dots: with a limit of 10, "abcdefghijklm" keeps 3 in front
        // and 4 behind and becomes "abc...jklm".
        const int keep = m_maxDisplay - 3;
        name = name.left(keep / 2) + QStringLiteral("...") + name.right(keep - keep / 2);
    }
    // Doubled after the cut, so the limit counts the name's own characters and no pair is split; a
    // menu shows "&&" as one ampersand.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return CString(QStringLiteral("&%1 %2").arg(index + 1).arg(name));
}

CString CRecentFileList::entryName(int index) const
{
    QString name = m_entryFormat.qstring();
    return CString(name.replace(QStringLiteral("%d"), QString::number(index + 1)));
}

void CRecentFileList::ReadList()
{
    for (int i = 0; i < GetSize(); ++i)
        m_entries[size_t(i)] = GetProfileString(m_section.GetString(), entryName(i).GetString(), u"");
}

void CRecentFileList::WriteList() const
{
    for (int i = 0; i < GetSize(); ++i) {
        const CString &entry = m_entries[size_t(i)];
        WriteProfileString(m_section.GetString(), entryName(i).GetString(),
                           entry.IsEmpty() ? nullptr : entry.GetString());
    }
}

} // namespace ui
