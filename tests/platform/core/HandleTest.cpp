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

}  // namespace
}  // namespace nb
