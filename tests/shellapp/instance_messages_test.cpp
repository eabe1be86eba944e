// The instance endpoint takes only the instance protocol's messages, with
// values in their ranges: another process of the user cannot send the frame
// commands, a close or a sheet of 65535 x 65535 through it.
#include "zerloapp/instances.h"

#include <gtest/gtest.h>

namespace zapp {
namespace {

std::int64_t size(int w, int h) { return std::int64_t(w) << 16 | h; }

TEST(InstanceMessages, OnlyTheProtocolsMessagesAndValuesPass) {
  struct Case {
    std::uint32_t msg;
    std::int64_t w, l;
    bool passes;
  };
  const Case cases[] = {
      {kInstanceQuery, 0, 0, true},
      {kInstanceQuery, 1, 0, true},
      {kInstanceQuery, 1000, 0, true},
      {kInstanceQuery, 1001, size(1600, 1130), true},
      {kInstanceQuery, 1001, size(1130, 1600), true},
      {kInstanceQuery, 1001, size(2500, 1770), true},
      {kInstanceQuery, 1001, size(885, 1250), true},
      {kInstanceQuery, 1001, size(65535, 65535), false},
      {kInstanceQuery, 1001, size(1600, 885), false},
      {kInstanceQuery, 1001, size(0, 1130), false},
      {kInstanceQuery, 1001, -1, false},
      {kInstanceQuery, 1001, std::int64_t(1) << 40 | size(1600, 1130), false},
      {kInstanceQuery, 2, 0, false},
      {kInstanceQuery, -1, 0, false},
      {kStopRequest, 0, 0, true},
      {kInterfaceChanged, 0, 0, true},
      {kStopRequest, 1, 0, false},
      {0x0010, 0, 0, false},          // a close
      {0x0111, 203, 0, false},        // a command
      {kWmUser + 41, 0, 0, false},    // the start screen's end
      {kWmUser + 44, 0, 0, false},
      {0, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inst_IsProtocolMessage(c.msg, c.w, c.l), c.passes)
        << "message " << c.msg << " " << c.w << " " << c.l;
}

} // namespace
} // namespace zapp
