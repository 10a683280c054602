/*
 * Picks the translation of the program's version block that suits the user's locale and hands out
 * its named strings. Load compares the asked file with the running executable, takes the
 * process-wide block and lets ChooseTranslation settle a (language, code page) pair, which
 * GetString then uses as its key. The block is held by pointer and not owned, so one passed to
 * SetVersionBlock must outlive each CVersionInfo loaded from it.
 */
#include "model/versioninfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

// Made by CMake in the build tree (cmake/versionblock.cpp.in).
const VersionBlock *BuiltInVersionBlock();

namespace {

// Returns a reference to the static pointer, so that SetVersionBlock can assign through it; the
// built-in block is fetched at the first call.
const VersionBlock *&currentBlock()
{
    static const VersionBlock *block = BuiltInVersionBlock();
    return block;
}

bool isRunningProgram(const CString &path)
{
    // Canonical paths resolve symbolic links, so a link to the executable matches too. A path that
    // names no file gives an empty one.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return !path.IsEmpty() && QFileInfo(path.qstring()).canonicalFilePath() == self;
}

} // namespace

const VersionBlock *SetVersionBlock(const VersionBlock *block)
{
    const VersionBlock *old = currentBlock();
    currentBlock() = block;
    return old;
}

const VersionBlock *GetVersionBlock()
{
    return currentBlock();
}

WORD UserLanguageId()
{
    // Primary language ids of the languages a studio program meets; sublanguage 1 is the default.
    static const std::map<QLocale::Language, WORD> primary = {
        {QLocale::English, 0x09}, {QLocale::German, 0x07},     {QLocale::French, 0x0C},
        {QLocale::Dutch, 0x13},   {QLocale::Spanish, 0x0A},    {QLocale::Italian, 0x10},
        {QLocale::Danish, 0x06},  {QLocale::Swedish, 0x1D},    {QLocale::NorwegianBokmal, 0x14},
        {QLocale::Finnish, 0x0B}, {QLocale::Portuguese, 0x16},
    };
    const auto it = primary.find(QLocale().language());
    // 0x0400 is sublanguage 1 above the ten-bit primary id: German 0x07 gives 0x0407.
    return it == primary.end() ? 0 : WORD(0x0400 | it->second);
}

std::pair<WORD, WORD> CVersionInfo::ChooseTranslation(const std::vector<std::pair<WORD, WORD>> &table, WORD language,
                                                      WORD ansiCodePage)
{
    if (table.empty())
        return {0, 0};
    const WORD candidates[] = {language,
                               WORD(language & 0x03FF),
                               WORD((language & 0x03FF) | 0x0400),
                               WORD(language | 0xFC00),
                               0x0009,
                               0x0409,
                               0xFC09,
                               0x0000,
                               0xFFFF};
    // Candidate order outranks table order: for 0x0407, an entry (0x0407, 1200) wins over an
    // earlier (0x0409, 1200).
    for (const WORD candidate : candidates)
        for (const auto &[entryLanguage, codePage] : table)
            if (entryLanguage == candidate && (codePage == ansiCodePage || codePage == 1200))
                return {candidate == 0 ? table.front().first : candidate, codePage};
    return {table.front().first, 0};
}

bool CVersionInfo::Load(const CString &path)
{
    // Cleared first, so that a failed Load leaves nothing of an earlier one.
    m_block = nullptr;
    m_language = m_codePage = 0;
    if (!isRunningProgram(path) || !GetVersionBlock())
        return false;
    m_block = GetVersionBlock();
    std::tie(m_language, m_codePage) = ChooseTranslation(m_block->translations, UserLanguageId(), 1252);
    return true;
}

CString CVersionInfo::GetString(const CString &name) const
{
    if (!m_block)
        return CString();
    const auto table = m_block->strings.find({m_language, m_codePage});
    if (table == m_block->strings.end())
        return CString();
    const auto value = table->second.find(name);
    return value == table->second.end() ? CString() : value->second;
}
