#pragma once
// What the template set, holder and report tests share: template files written into the test's
// temporary folder by the template model itself (header texts, kind, component bit, a customer
// version on request), and a recorder of DesignsChange on the application channel.
#include "templatetest.h"

#include "controls/appchannel.h"
#include "foundation/events/events.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"

#include <QDir>
#include <QFileInfo>

namespace templatetest {

struct TemplateSpec {
    int type = 4;
    CDesignTemplate::Texts texts;
    bool component = false;
    bool customerVersion = false;
};
// A template of the kind with empty texts.
inline TemplateSpec Kind(int type)
{
    TemplateSpec spec;
    spec.type = type;
    return spec;
}

class DesignsTest : public TemplateTest {
protected:
    // Writes a template at `relative` (folders made as needed); answers its full path.
    QString MakeDesign(const QString &relative, const TemplateSpec &spec = {})
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(spec.type);
        EXPECT_TRUE(design) << spec.type;
        design->SetTexts(spec.texts, spec.component);
        if (spec.customerVersion)
            design->MakeCustomerVersion();
        ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(file)));
        design->SaveContents(storage.get());
        CommitDesignStorage(storage.get());
        return file;
    }
};

// Counts DesignsChange on the application channel while it lives (the sink's end detaches it).
class DesignsChangeCounter : public EventSink {
public:
    DesignsChangeCounter() { AppChannel().Attach(this); }
    int OnEvent(EventSource *, Event &event) override
    {
        if (dynamic_cast<DesignsChange *>(&event))
            ++count;
        return 0;
    }
    int count = 0;
};

} // namespace templatetest
