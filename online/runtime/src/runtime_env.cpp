// The runtime's real surroundings: the kernel loaded by name beside the
// runtime, the diagnosis library from the settings library's program
// directory, server actions as messages to endpoints.
#include "runtime/runtime_env.h"

#include "platform/endpoint.h"
#include "platform/library.h"
#include "platform/paths.h"

namespace zrt {

namespace {
// True only when the symbol was found; out is null otherwise.
template <class Fn> bool bindOne(plat::lib::Handle h, const char* name, Fn& out) {
  out = plat::lib::symbolAs<Fn>(h, name);
  return out != nullptr;
}
} // namespace

// All the closures share one Modules through a shared_ptr. The handles outlive this function, and
// every copy of the returned env loads and unloads the same libraries.
RuntimeEnv makeLibraryEnv(const std::string& dir, std::function<std::string()> programDir) {
  struct Modules {
    plat::lib::Handle kernel = nullptr;
    plat::lib::Handle diag = nullptr;
  };
  auto mods = std::make_shared<Modules>();
  RuntimeEnv env;
  env.dir = dir;
  env.loadKernel = [mods, dir](PlcKernelApi& a) {
    // The library is loaded once from dir; later calls reuse the handle until unloadKernel clears
    // it.
    if (!mods->kernel) mods->kernel = plat::lib::load("TESK31.DLL", dir);
    plat::lib::Handle h = mods->kernel;
    if (!h) return false;
    // All thirteen are required: the first missing one leaves the PLC unbound.
    return bindOne(h, "DSPS_Run", a.DSPS_Run) && bindOne(h, "DSPS_Init", a.DSPS_Init) &&
           bindOne(h, "DSPS_Deinit", a.DSPS_Deinit) && bindOne(h, "DSPS_Timer", a.DSPS_Timer) &&
           bindOne(h, "DSPS_CommMultiPlex", a.DSPS_CommMultiPlex) &&
           bindOne(h, "DSPS_InitSoftComm", a.DSPS_InitSoftComm) &&
           bindOne(h, "DSPS_DeinitSoftComm", a.DSPS_DeinitSoftComm) &&
           bindOne(h, "KX1_GetDPValue", a.KX1_GetDPValue) && bindOne(h, "KX1_SetDPValue", a.KX1_SetDPValue) &&
           bindOne(h, "D10_GetActiveTaskState", a.D10_GetActiveTaskState) &&
           bindOne(h, "D10_Init", a.D10_Init) && bindOne(h, "D10_SetDSPMode", a.D10_SetDSPMode) &&
           bindOne(h, "D10_GetDSPMode", a.D10_GetDSPMode);
  };
  env.unloadKernel = [mods] {
    if (mods->kernel) plat::lib::unload(mods->kernel);
    mods->kernel = nullptr;
  };
  // The program directory is asked for only while no handle is held. An empty directory or a
  // failed load returns false, and the next call tries again.
  env.loadDiag = [mods, programDir](DiagApi& d) {
    if (!mods->diag) {
      const std::string bin = programDir ? programDir() : std::string();
      if (bin.empty()) return false;
      mods->diag = plat::lib::load(plat::path::join(bin, "trmd001dll.dll"));
    }
    plat::lib::Handle h = mods->diag;
    if (!h) return false;
    d.module = h;
    // These four are optional: the results are ignored, and a missing symbol leaves its field null
    // while true is still returned.
    bindOne(h, "InterfaceError", d.InterfaceError);
    bindOne(h, "InfoLookOut", d.InfoLookOut);
    bindOne(h, "InitZRLRTFunc", d.InitZRLRTFunc);
    bindOne(h, "CallTrmd001Dlg", d.CallTrmd001Dlg);
    return true;
  };
  env.unloadDiag = [mods] {
    if (mods->diag) plat::lib::unload(mods->diag);
    mods->diag = nullptr;
  };
  // An id with no endpoint name gives false. Otherwise the close message is posted without waiting
  // for it to be handled.
  env.postClose = [](std::uint32_t id) {
    std::string name = plat::ipc::nameOfId(id);
    if (name.empty()) return false;
    plat::ipc::Message m;
    m.msg = kWmClose;
    return plat::ipc::post(name, m);
  };
  // The message is sent with a 2000 ms limit, and its result is ignored.
  env.notifyClient = [](std::uint32_t id) {
    std::string name = plat::ipc::nameOfId(id);
    if (name.empty()) return;
    plat::ipc::Message m;
    m.msg = kClientNotifyMessage;
    (void)plat::ipc::send(name, m, 2000);
  };
  return env;
}

} // namespace zrt
