// The export, the table's fixed slots and apiInit without an engine.
#include "TestSupport.h"

using namespace testing_support;

TEST(Table, FixedResultsAndSharedFunctions)
{
    PluginLibrary plugin;
    ASSERT_TRUE(plugin.Loaded());
    OcrTableSlot* t = plugin.Table();
    EXPECT_EQ(t, plugin.Slot<void*>(0) ? t : nullptr);

    EXPECT_EQ(6, plugin.Slot<PFN_apiInt>(kSlotGetCode)());
    EXPECT_EQ(1, plugin.Slot<PFN_apiInt>(kSlotReserved6)());
    EXPECT_EQ(1, plugin.Slot<PFN_apiInt>(kSlotReserved13)());
    EXPECT_EQ(0, plugin.Slot<PFN_apiInt>(kSlotReserved9)());
    EXPECT_EQ(0, plugin.Slot<PFN_apiInt>(kSlotReserved10)());
}
