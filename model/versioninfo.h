#pragma once
// The version block of the program: the build information CMake writes into the program (product
// name, version, copyright, private-build flag, build host, user and date) in translations, and
// CVersionInfo, which chooses a translation for the user's language and reads its named strings.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <map>
#include <utility>
#include <vector>

struct VersionBlock {
    static constexpr DWORD kPrivateBuild = 0x8; // fixed file flag of a private build

    DWORD fileFlags = 0;
    // (language, code page) pairs in table order.
    std::vector<std::pair<WORD, WORD>> translations;
    // (language, code page) -> name -> value.
    std::map<std::pair<WORD, WORD>, std::map<CString, CString>> strings;
};

// The program's own block as CMake made it; tests may replace it (null: a program without one).
// Answers the block it replaced.
const VersionBlock *SetVersionBlock(const VersionBlock *block);
const VersionBlock *GetVersionBlock();

class CVersionInfo {
public:
    // Loads the version block of the file: only the running program has one. False for another
    // file, or when the program has none. Then chooses the translation (ChooseTranslation) for the
    // user's language and the ANSI code page 1252.
    bool Load(const CString &path);
    // The value of the named string of the chosen translation; empty when absent.
    CString GetString(const CString &name) const;
    DWORD GetFileFlags() const { return m_block ? m_block->fileFlags : 0; }
    WORD GetLanguage() const { return m_language; }
    WORD GetCodePage() const { return m_codePage; }

    // The first table entry, over the candidates L, L & 0x3FF, (L & 0x3FF) | 0x400, L | 0xFC00, 0x9,
    // 0x409, 0xFC09, 0 and 0xFFFF in turn, whose language is the candidate and whose code page is
    // the ANSI one or 1200; a chosen candidate 0 takes the first entry's language. With no match,
    // code page 0 and the first entry's language. (0, 0) for an empty table.
    static std::pair<WORD, WORD> ChooseTranslation(const std::vector<std::pair<WORD, WORD>> &table, WORD language,
                                                   WORD ansiCodePage);

private:
    const VersionBlock *m_block = nullptr;
    WORD m_language = 0;
    WORD m_codePage = 0;
};

// The language id of the user's locale (primary language with its default sublanguage); 0 when the
// language has no id here.
WORD UserLanguageId();
