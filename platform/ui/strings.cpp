/*
 * Keeps texts by number in one process-wide hash, filled with this folder's rows on first use and
 * extended by later registrations. Registering and both lookups take the same mutex, so they may
 * run on different threads.
 */
#include "platform/ui/strings.h"

#include <QHash>
#include <QMutex>
#include <QtDebug>

namespace ui {
namespace {

const StringRow kOwnRows[] = {
#include "platform/ui/strings.inc"
};

struct Table {
    QMutex mutex;
    QHash<UINT, const char16_t *> texts;

    void add(const StringRow *rows, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            auto found = texts.constFind(rows[i].id);
            if (found == texts.constEnd())
                texts.insert(rows[i].id, rows[i].text);
            else if (CString(found.value()) != CString(rows[i].text))
                qWarning() << "string" << rows[i].id << "defined twice with different texts";
        }
    }
};

Table &table()
{
    // A function-local static is built once even when first calls race, and the table is never
    // deleted, so a lookup during static destruction still finds it.
    static Table *t = [] {
        auto *made = new Table;
        made->add(kOwnRows, std::size(kOwnRows));
        return made;
    }();
    return *t;
}

} // namespace

void RegisterStringTable(const StringRow *rows, std::size_t count)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    t.add(rows, count);
}

CString LoadString(UINT id)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    const char16_t *text = t.texts.value(id, nullptr);
    return text ? CString(text) : CString();
}

bool HasString(UINT id)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    return t.texts.contains(id);
}

} // namespace ui
