// The simulated control interface, loaded by name as the software PLC loads it.
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Kx {
  plat::lib::Handle h = plat::lib::load("KXSIM.DLL", ZERLO_BIN_DIR);
  template <class F> F fn(const char* n) { return plat::lib::symbolAs<F>(h, n); }
  ~Kx() { if (h) plat::lib::unload(h); }
};

TEST(KxSim, OutputsAndInputsTravelThroughTheImages) {
  Kx kx;
  ASSERT_NE(kx.h, nullptr) << plat::lib::lastError();
  auto reset = kx.fn<void (*)()>("KXSIM_Reset");
  auto open = kx.fn<int (*)(const char*)>("KXOpenDevice");
  auto close = kx.fn<void (*)()>("KXCloseDevice");
  auto setData = kx.fn<int (*)(std::uint32_t*, int, std::int16_t)>("KXSetData");
  auto getData = kx.fn<int (*)(std::uint32_t*, std::int16_t*)>("KXGetData");
  auto setup = kx.fn<int (*)(int, int, void*)>("KXSetup");
  auto inputs = kx.fn<void (*)(unsigned)>("KXSIM_SetDigitalInputs");
  auto analog = kx.fn<void (*)(int, int)>("KXSIM_SetAnalogInputs");
  auto motor = kx.fn<int (*)(int, int*, int*)>("KXSIM_GetMotor");
  auto openResult = kx.fn<void (*)(int)>("KXSIM_SetOpenResult");
  ASSERT_TRUE(reset && open && close && setData && getData && setup && inputs && analog && motor && openResult);
  reset();

  std::uint32_t image[26] = {};
  std::int16_t dw107 = 0;
  EXPECT_EQ(getData(image, &dw107), 7);          // not open: no connection
  EXPECT_EQ(open("/x/INTERFACE.INI"), 0);
  int ten = 10;
  int* p = &ten;
  EXPECT_EQ(setup(1, 1, &p), 0);
  EXPECT_EQ(setup(2, 0, nullptr), 0);

  inputs(0x8001);
  analog(-300, 1200);
  EXPECT_EQ(getData(image, &dw107), 0);
  EXPECT_EQ(image[0], 0x8001u);
  std::int16_t ex, ey;
  std::memcpy(&ex, reinterpret_cast<unsigned char*>(image) + 100, 2);
  std::memcpy(&ey, reinterpret_cast<unsigned char*>(image) + 102, 2);
  EXPECT_EQ(ex, -300);
  EXPECT_EQ(ey, 1200);

  std::uint32_t out[26] = {};
  out[1 + 2 * 2] = 1;      // motor 2 on, reverse
  out[2 + 2 * 2] = 1;
  EXPECT_EQ(setData(out, 1, 2), 0);
  int on = -1, rev = -1;
  EXPECT_EQ(motor(2, &on, &rev), 1);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(rev, 1);
  EXPECT_EQ(motor(0, &on, &rev), 1);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(motor(8, &on, &rev), 0);

  close();
  openResult(3);
  EXPECT_EQ(open("/x/INTERFACE.INI"), 3);
  reset();
}

// The input panel: another process sets the inputs through the file that
// ZERLO_KXSIM_INPUTS named when the device opened; each change of the file is
// taken by the next read of the image, a text that is no number changes nothing.
TEST(KxSim, TheInputPanelFileSetsTheInputs) {
  Kx kx;
  ASSERT_NE(kx.h, nullptr) << plat::lib::lastError();
  auto reset = kx.fn<void (*)()>("KXSIM_Reset");
  auto open = kx.fn<int (*)(const char*)>("KXOpenDevice");
  auto getData = kx.fn<int (*)(std::uint32_t*, std::int16_t*)>("KXGetData");
  ASSERT_TRUE(reset && open && getData);
  reset();
  char tmpl[] = "/tmp/kxsim_panelXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string panel = std::string(tmpl) + "/inputs.txt";
  setenv("ZERLO_KXSIM_INPUTS", panel.c_str(), 1);
  ASSERT_EQ(open("/x/INTERFACE.INI"), 0);
  unsetenv("ZERLO_KXSIM_INPUTS");
  auto write = [&](const char* text) {
    const std::string temp = panel + ".new";
    std::ofstream(temp) << text;
    std::rename(temp.c_str(), panel.c_str());
  };
  struct Case { const char* text; std::uint32_t digital; std::int16_t ex, ey; };
  const Case cases[] = {{"0x0005 100 -7\n", 5, 100, -7},
                        {"3\n", 3, 100, -7},
                        {"seven\n", 3, 100, -7},
                        {"65535 0 1\n", 0xFFFF, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    std::uint32_t image[26] = {};
    std::int16_t dw107 = 0;
    ASSERT_EQ(getData(image, &dw107), 0);
    std::int16_t ex, ey;
    std::memcpy(&ex, reinterpret_cast<unsigned char*>(image) + 100, 2);
    std::memcpy(&ey, reinterpret_cast<unsigned char*>(image) + 102, 2);
    EXPECT_EQ(image[0], c.digital);
    EXPECT_EQ(ex, c.ex);
    EXPECT_EQ(ey, c.ey);
  }
  reset();
  std::remove(panel.c_str());
  rmdir(tmpl);
}

// The panel is read on the PLC's timer thread: anything but a small plain
// file at its name (a FIFO nobody writes, a folder, a file far too long for a
// panel) is passed over at once and leaves the inputs as they were.
TEST(KxSim, APanelThatIsNoPlainFileIsPassedOver) {
  Kx kx;
  ASSERT_NE(kx.h, nullptr) << plat::lib::lastError();
  auto reset = kx.fn<void (*)()>("KXSIM_Reset");
  auto open = kx.fn<int (*)(const char*)>("KXOpenDevice");
  auto getData = kx.fn<int (*)(std::uint32_t*, std::int16_t*)>("KXGetData");
  auto inputs = kx.fn<void (*)(unsigned)>("KXSIM_SetDigitalInputs");
  ASSERT_TRUE(reset && open && getData && inputs);
  char tmpl[] = "/tmp/kxsim_panelXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  struct Case { const char* what; std::string path; std::function<void(const std::string&)> make; };
  const Case cases[] = {
      {"fifo", dir + "/fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"folder", dir + "/folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }},
      {"long file", dir + "/long",
       [](const std::string& p) { std::ofstream(p) << "1 2 3" << std::string(8192, ' ') << "\n"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.make(c.path);
    setenv("ZERLO_KXSIM_INPUTS", c.path.c_str(), 1);
    ASSERT_EQ(open("/x/INTERFACE.INI"), 0);
    unsetenv("ZERLO_KXSIM_INPUTS");
    inputs(0x0009);
    std::uint32_t image[26] = {};
    std::int16_t dw107 = 0;
    auto read = std::async(std::launch::async, [&] { return getData(image, &dw107); });
    const bool promptly = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!promptly) {
      // Let a reader that waits in the FIFO go, so that the test ends.
      const int fd = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(promptly);
    EXPECT_EQ(read.get(), 0);
    EXPECT_EQ(image[0], 0x0009u);
  }
  reset();
  std::remove(cases[0].path.c_str());
  rmdir(cases[1].path.c_str());
  std::remove(cases[2].path.c_str());
  rmdir(tmpl);
}

} // namespace
