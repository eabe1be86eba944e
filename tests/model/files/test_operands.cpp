// The operand address table.
#include "files_fixture.h"

#include "modelfiles/operands.h"

namespace modelfiles::test {
namespace {

class Operands : public FilesFixture {
protected:
  void SetUp() override {
    FilesFixture::SetUp();
    va_FreeDescriptors();
    va_ClearReserved();
    va_ResetClasses();
  }
  void TearDown() override {
    va_FreeDescriptors();
    FilesFixture::TearDown();
  }
  // va_AllocRange hands its result back through index, which the tests read as the start of the
  // granted range; 0 means the request was refused and nothing was marked.
  static std::uint16_t alloc(unsigned cls, std::uint16_t index, unsigned count, unsigned fallback = 0) {
    va_AllocRange(cls, fallback, index, count);
    return index;
  }
};

TEST_F(Operands, IoClasses) {
  // Each listed class is checked on its own, and the streamed class number names any case that
  // fails.
  for (unsigned c : {0u, 1u, 4u, 5u, 6u, 7u}) EXPECT_FALSE(va_IsIoClass(c)) << c;
  for (unsigned c : {2u, 3u, 8u, 9u, 10u, 11u, 12u, 13u, 16u}) EXPECT_TRUE(va_IsIoClass(c)) << c;
}

TEST_F(Operands, SearchFindsFreeRanges) {
  va_SetModeSearch();
  // From an empty table the search skips slot 0: three slots give 1..3, the next three 4..6.
  EXPECT_EQ(alloc(kClassDW, 0, 3), 1);
  EXPECT_EQ(alloc(kClassDW, 0, 3), 4);
  EXPECT_EQ(alloc(kClassM, 0, 1), 8) << "flags start at 8";
  // In search mode a nonzero index is echoed back without being marked used.
  EXPECT_EQ(alloc(kClassDW, 17, 3), 17) << "a request in search mode comes back unmarked";
  EXPECT_FALSE(va_Used(kClassDW, 17));
  va_Reserved(kClassDF) = 5;
  va_Reserved(kClassM) = 3;
  // After va_ResetAll, the DF search starts past the 5 reserved slots, so it gives 6. M still
  // starts at 8 because flags begin there, above its 3 reserved slots. Slot 0 of DF is marked used
  // by the reset.
  va_ResetAll();
  va_SetModeSearch();
  EXPECT_EQ(alloc(kClassDF, 0, 1), 6);
  EXPECT_EQ(alloc(kClassM, 0, 1), 8);
  EXPECT_TRUE(va_Used(kClassDF, 0));
}

TEST_F(Operands, ResetAndFixedModes) {
  EXPECT_EQ(va_Mode(), kModeReset);
  EXPECT_EQ(alloc(kClassDW, 10, 2), 10);
  EXPECT_TRUE(va_Used(kClassDW, 11));
  // Reset mode grants only exact free requests: an overlap gives 0, and so does index 0, because
  // it never searches.
  EXPECT_EQ(alloc(kClassDW, 10, 2), 0) << "taken";
  EXPECT_EQ(alloc(kClassDW, 0, 2), 0) << "no search in reset mode";
  va_SetModeFixed();
  // In fixed mode a taken or out-of-range request falls back to the search: 1..2, then 3..4. A
  // request of 9998 for two slots still fits exactly.
  EXPECT_EQ(alloc(kClassDW, 10, 2), 1) << "falls back to the search";
  EXPECT_EQ(alloc(kClassDW, 9999, 2), 3) << "past the end: searched";
  EXPECT_EQ(alloc(kClassDW, 9998, 2), 9998) << "the last two slots";
}

TEST_F(Operands, FailuresShowTheirMessages) {
  va_SetModeSearch();
  // Class 20 with fallback class 30 fails and shows the standard-variables message; with kClassPW
  // as fallback the search gives 1.
  EXPECT_EQ(alloc(20, 5, 3, 30), 0);
  EXPECT_TRUE(shown("Error !   Memory for standard variables has been exceeded."));
  EXPECT_EQ(alloc(20, 5, 2, kClassPW), 1) << "the fallback class, searched";
  // 10000 slots cannot fit, so the insufficient-memory message appears and the table is left
  // unmarked.
  EXPECT_EQ(alloc(kClassPL, 0, 10000), 0);
  EXPECT_TRUE(shown("Error!   Insufficient to execute program."));
  EXPECT_FALSE(va_Used(kClassPL, 1)) << "unchanged";
  // Both through the standard dialogs library, which holds their texts.
  EXPECT_EQ(shellFake.numbered, (std::vector<int>{50028, 50029}));
}

TEST_F(Operands, DescriptorsAreOwnedByTheTable) {
  const std::size_t bytes = model::mm_BytesInUse();
  IoDescriptor* d = va_EnsureDescriptor(kClassE, 3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->name, "%%");
  EXPECT_EQ(d->comment, "%%");
  EXPECT_EQ(d->value, 0u);
  EXPECT_EQ(va_EnsureDescriptor(kClassE, 3), d) << "made once";
  EXPECT_GT(model::mm_BytesInUse(), bytes) << "through the memory manager";
  for (unsigned c : {0u, unsigned(kClassM), unsigned(kClassDW), unsigned(kClassDT)}) EXPECT_EQ(va_EnsureDescriptor(c, 3), nullptr) << c;
  EXPECT_NE(va_EnsureDescriptor(14, 3), nullptr) << "the rows without a name are input/output classes";
  EXPECT_EQ(va_EnsureDescriptor(kAddressRows, 3), nullptr);
  EXPECT_EQ(va_EnsureDescriptor(kClassE, kAddressSlots), nullptr);
  // va_ResetAll keeps descriptors, while va_FreeDescriptors, va_ResetClasses and va_ClearAll each
  // release them, returning memory use to its starting count.
  va_ResetAll();
  EXPECT_EQ(va_Descriptor(kClassE, 3), d) << "kept by the reset of all";
  va_FreeDescriptors();
  EXPECT_EQ(va_Descriptor(kClassE, 3), nullptr);
  EXPECT_EQ(va_Descriptor(14, 3), nullptr);
  EXPECT_EQ(model::mm_BytesInUse(), bytes) << "released";
  va_EnsureDescriptor(kClassPW, 7);
  va_ResetClasses();
  EXPECT_EQ(va_Descriptor(kClassPW, 7), nullptr);
  EXPECT_EQ(model::mm_BytesInUse(), bytes) << "released by the reset of the classes too";
  va_EnsureDescriptor(kClassPW, 7);
  va_Reserved(kClassPW) = 4;
  va_ClearAll();
  EXPECT_FALSE(va_Used(kClassE, 0));
  EXPECT_EQ(va_Reserved(kClassPW), 0);
  EXPECT_EQ(model::mm_BytesInUse(), bytes) << "and by the full clear";
}

} // namespace
} // namespace modelfiles::test
