#pragma once
// Shared set-up of the document tests: a document whose store is a test store (every pure operation
// raises E_NOTIMPL), registered as the store of both kinds for the test's lifetime, and a sink that
// records the document's events.
#include "document/document.h"
#include "teststore.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

// Records the names of the events of one document.
class EventRecorder : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        if (dynamic_cast<FileUnfreezeEvent *>(&event))
            names.push_back("unfreeze");
        else if (dynamic_cast<FileFreezeEvent *>(&event))
            names.push_back("freeze");
        return 0;
    }
    std::vector<std::string> names;
};

// Registers `make` as the store of kinds 1 and 2 while it lives; puts the old entries back.
class ScopedStoreKinds {
public:
    explicit ScopedStoreKinds(CTheDocument::StoreFactory make, bool sqlAvailable = true)
    {
        m_old1 = CTheDocument::RegisterStoreKind(1, {make, [sqlAvailable] { return sqlAvailable; }});
        m_old2 = CTheDocument::RegisterStoreKind(2, {make, {}});
    }
    ~ScopedStoreKinds()
    {
        CTheDocument::RegisterStoreKind(1, m_old1);
        CTheDocument::RegisterStoreKind(2, m_old2);
    }

private:
    CTheDocument::StoreKind m_old1, m_old2;
};

template <class Store> CTheDocument::StoreFactory factoryOf()
{
    return [](CTheDocument *owner) { return std::make_unique<Store>(owner); };
}
