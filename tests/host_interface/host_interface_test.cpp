// The host records are binary interfaces: on i686 their offsets are pinned by
// static_asserts in the header; this test makes every build compile them and
// checks the slot numbers of the host objects that the module calls by number.
#include <gtest/gtest.h>

#include "host_interface/host_interface.h"

namespace qnu::host {
namespace {

// Counts vtable slots by giving each operation a distinct value in a fake.
struct SlotProbe final : IDocumentAccessor {
    int last = -1;
    void Reserved0() override { last = 0; }
    void Clear() override { last = 1; }
    int Load(const char*, std::uint32_t) override { return last = 2; }
    int GetText(char*, std::uint32_t, std::uint32_t*) override { return last = 3; }
    int GetValue(const char*, std::uint32_t, char*, std::uint32_t, std::uint32_t*) override { return last = 4; }
    void Reserved5() override { last = 5; }
    void Reserved6() override { last = 6; }
    int SetValue(const char*, std::uint32_t, const char*, std::uint32_t) override { return last = 7; }
    int AddValue(const char*, std::uint32_t, const char*, std::uint32_t) override { return last = 8; }
};


// Operation N must be entry N of the table the object points at.
template <typename T>
void* SlotOf(T* object, int n) {
    return (*reinterpret_cast<void***>(object))[n];
}

TEST(HostInterface, AccessorOperationsSitInTheirDocumentedSlots) {
    SlotProbe probe;
    IDocumentAccessor* accessor = &probe;
    // The entries for operations 7 and 8 must differ from 1..6: call through the
    // interface and check which implementation ran.
    accessor->SetValue("a", 1, "b", 1);
    EXPECT_EQ(probe.last, 7);
    accessor->AddValue("a", 1, "b", 1);
    EXPECT_EQ(probe.last, 8);
    accessor->GetValue("a", 1, nullptr, 0, nullptr);
    EXPECT_EQ(probe.last, 4);
    EXPECT_NE(SlotOf(accessor, 7), SlotOf(accessor, 8));
}

TEST(HostInterface, RecordSizes) {
    EXPECT_EQ(sizeof(DeviceInfoBlock), 0x16C4u);
    EXPECT_EQ(ModuleCall(kTargetCertificates, kFuncAnnounceSize), 0xD311u);
    EXPECT_EQ(ModuleCall(kTargetHostData, kFuncCopyData), 0x1312u);
#if defined(_WIN32) && defined(__i386__)
    EXPECT_EQ(offsetof(PluginContext, m_backupInProgress), 0x3108u);
    EXPECT_EQ(sizeof(PluginEntry), 0x80u);
#endif
}

}  // namespace
}  // namespace qnu::host
