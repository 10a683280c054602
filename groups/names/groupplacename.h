#pragma once
// The name of one place of a group's name row, as the group page prints it and the group names
// export writes it.
#include "model/details/detailsfields.h"
#include "model/details/detailstext.h"
#include "model/groups/groupnames.h"
#include "platform/text/cstring.h"

#include <optional>
#include <vector>

class CTheDocument;

// A typed name as it is; a subject of the job by the names format over its details, where the
// format reaches the place's prefix and suffix as the fields "name-prefix" and "name-suffix" or
// "{prefix}" and "{suffix}" (each added only when the job has no field of that name); without a
// format the subject's "@name", else "@firstname @lastname", with the prefix before and the suffix
// after it, one space each. An empty place or a subject the job no longer has gives an empty name.
CString GroupPlaceName(CTheDocument &document, const CGroupNames::POSITION &position, const CString &nameFormat);

// The same for many places under one names format: the job's detail fields, with the prefix and
// suffix fields the format reaches, are read once and the templates looked up in them once (the
// names export writes thousands of names). The job's fields must not change while it names.
class GroupPlaceNamer {
public:
    GroupPlaceNamer(CTheDocument &document, const CString &nameFormat);
    GroupPlaceNamer(const GroupPlaceNamer &) = delete;
    GroupPlaceNamer &operator=(const GroupPlaceNamer &) = delete;
    CString Name(const CGroupNames::POSITION &position) const;
    // The same name appended to `out`.
    void AppendName(const CGroupNames::POSITION &position, QString &out) const;
    // The names of a row's places appended to `out`, `separator` between them. Every subject of the
    // row is looked up, and its values fetched ahead, before the first name is made: a large job's
    // records lie far apart in memory, and reads made one after another would each wait in turn.
    void AppendNames(const std::vector<CGroupNames::POSITION> &places, QLatin1String separator, QString &out) const;

private:
    using FoundDetails = std::optional<CDetailsValues>;
    // The place's subject's detail values, or none for a place without a subject the job has.
    FoundDetails placeDetails(const CGroupNames::POSITION &position) const;
    // The subject's detail values, or none for a subject the job does not have.
    FoundDetails subjectDetails(const CString &subjectId) const;
    // The place's name from its subject's values as placeDetails found them.
    void appendName(const CGroupNames::POSITION &position, FoundDetails &found, QString &out) const;

    CTheDocument &m_document;
    CDetailsFields m_fields; // the templates below refer to these
    // The prefix and suffix fields added to the job's that the format refers to, each with whether
    // it takes the suffix.
    std::vector<std::pair<CString, bool>> m_added;
    std::optional<DetailsTextTemplate> m_format; // none for an empty names format
    // "@name" (none when no field answers it) and "@firstname @lastname", without a format.
    std::optional<DetailsTextTemplate> m_name, m_firstAndLast;
};
