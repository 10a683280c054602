#pragma once
// The face-naming wizard as the names mode uses it: the wizard itself belongs to the face-naming
// subsystem above this folder, which registers a factory at start-up. Without one the names mode
// offers no face naming (HasGroupNamesFacesWizard is false and NameRowsFromFaces does nothing).
#include "model/groups/groupnames.h"

#include <functional>
#include <memory>
#include <vector>

class CTheDocument;
class QWidget;

class GroupNamesFacesWizard {
public:
    // One row as the user arranged the faces: its text and a subject key code per face, left to
    // right (empty for a face that names nobody).
    struct Row {
        CString text;
        std::vector<CString> keyCodes;
    };

    virtual ~GroupNamesFacesWizard() = default;
    // Runs modally; true when the user accepted.
    virtual bool DoModal() = 0;
    // After acceptance: the rows, back to front.
    virtual std::vector<Row> GetArrangement() const = 0;
};

// Makes the wizard over the group's photograph `imageId` (empty: none shown).
using GroupNamesFacesWizardFactory = std::function<std::unique_ptr<GroupNamesFacesWizard>(
    CTheDocument &document, const CString &groupId, const CString &imageId, QWidget *parent)>;

// Registers the factory (an empty one: none); answers the one it replaces, so tests can put it back.
GroupNamesFacesWizardFactory RegisterGroupNamesFacesWizard(GroupNamesFacesWizardFactory factory);
bool HasGroupNamesFacesWizard();

// The arrangement as name rows (type 0): a code that is empty or finds no subject by key gives an
// empty place, any other the subject's place.
CGroupNames RowsFromFaceArrangement(CTheDocument &document, const std::vector<GroupNamesFacesWizard::Row> &rows);

// Runs the wizard over the group; when accepted, its arrangement replaces the group's rows. Answers
// whether they were replaced (never without a factory; a cancelled wizard changes nothing).
bool NameRowsFromFaces(CTheDocument &document, const CString &groupId, const CString &imageId, QWidget *parent);
