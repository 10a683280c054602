#pragma once
// The caption of a frame that shows the open job: its suffix is the job's title, kept current from
// the document's events (a job made, opened, saved under a new name or closed) and read again after
// a command's reported failure. The frame owns one; the document never reaches a window for its
// caption.
#include "document/documentuser.h"

#include <QMetaObject>

namespace ui {
class FrameWnd;
}

class CJobCaption : public CTheDocumentUser {
public:
    // Shows the title of the document's job at once (none without a job or a frame).
    CJobCaption(CTheDocument *document, ui::FrameWnd *frame);
    ~CJobCaption() override;
    CJobCaption(const CJobCaption &) = delete;
    CJobCaption &operator=(const CJobCaption &) = delete;

    int OnEvent(EventSource *source, Event &event) override;
    // Sets the frame's suffix to the job's title; empty without a store or an open job.
    void Update();

private:
    ui::FrameWnd *m_frame;
    QMetaObject::Connection m_failures;
};
