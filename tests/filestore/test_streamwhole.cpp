// Whole-stream writes: a rewrite that would put back the bytes a stream already holds writes nothing.
#include "filestore/streamwhole.h"

#include "platform/globalmemory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string held(IStream *stream)
{
    gqv::WholeStream whole(stream);
    Archive &ar = whole.archive();
    std::string bytes;
    BYTE byte = 0;
    while (ar.Read(&byte, 1) == 1)
        bytes += char(byte);
    return bytes;
}

TEST(StreamWhole, ARewriteOfTheSameBytesWritesNothing)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    const struct {
        const char *what;
        std::string bytes;
        bool written;
    } steps[] = {
        {"into an empty stream", "list one", true},
        {"the same bytes", "list one", false},
        {"other bytes of the same length", "list two", true},
        {"the same again", "list two", false},
        {"shorter", "list", true},
        {"longer", "a longer list", true},
        {"nothing", "", true},
        {"nothing again", "", false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        const bool written = gqv::RewriteStreamIfChanged(stream.get(), [&](Archive &ar) {
            ar.Write(step.bytes.data(), ULONG(step.bytes.size()));
        });
        EXPECT_EQ(written, step.written);
        EXPECT_EQ(held(stream.get()), step.bytes);
    }
}

} // namespace
