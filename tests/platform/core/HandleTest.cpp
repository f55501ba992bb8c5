#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/core/Handle.h"

namespace nb {
namespace {

struct Thing : Object {};

// Destroying objects releases their slots from destructors: that must never need memory.
TEST(SlotTable, ReleasingASlotNeverAllocates) {
    SlotTable& table = SlotTable::instance();
    std::vector<std::unique_ptr<Thing>> things;
    for (int i = 0; i < 10000; ++i) {
        things.push_back(std::make_unique<Thing>());
        ASSERT_TRUE(table.releaseNeverAllocates()) << "after " << i + 1 << " objects";
    }
    Handle<Thing> first = things.front().get();
    things.clear();
    EXPECT_FALSE(first);
    EXPECT_TRUE(table.releaseNeverAllocates());
}

// Templates built late take slots this way: the freed slots stay for the objects that would have had
// them, and come back once the mode is off.
TEST(SlotTable, AppendOnlyLeavesFreedSlotsWaiting) {
    SlotTable& table = SlotTable::instance();
    auto freed = std::make_unique<Thing>();
    const uint32_t freedSlot = freed->slot();
    freed.reset();
    table.setAppendOnly(true);
    Thing late;
    table.setAppendOnly(false);
    EXPECT_NE(late.slot(), freedSlot);
    Thing next;
    EXPECT_EQ(next.slot(), freedSlot);
}

}  // namespace
}  // namespace nb
