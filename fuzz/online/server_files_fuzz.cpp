// The named server's dispatch with the file work behind it, as any local
// client may send: query and command texts run through the server core into
// the online server library over a scripted target, so that LOAD reads a
// download file, FTP> reads its source, IDENT and RESOURCES write and read
// a description, GETMEM writes a file. Nothing may hang (a FIFO among the
// files), crash, or write outside the work folder.
//
// Input: a 16-bit length L (little-endian), L bytes of target answers (then
// the target answers with an empty text), then lines of texts; a line's
// first byte chooses command (odd) or query (even). Every "/" and "\" of a
// text becomes "_", and the file names of LOAD, FTP>, IDENT, RESOURCES and
// GETMEM are taken in the work folder, which holds a FIFO "PIPE", a download
// file "PROG.DLF" and a source "SRC.TXT".
#include "onl32_harness.h"

#include "onl32ns/bindings.h"
#include "onl32ns/server_core.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <map>

#include <sys/stat.h>

namespace {

onl32::OnlineServer* g_server = nullptr;

// The library's operations, forwarded to the server of this input.
template <auto Method> struct To;
template <class R, class... A, R (onl32::OnlineServer::*Method)(A...)> struct To<Method> {
  static R call(A... a) { return (g_server->*Method)(a...); }
};
template <class R, class... A, R (onl32::OnlineServer::*Method)(A...) const> struct To<Method> {
  static R call(A... a) { return (g_server->*Method)(a...); }
};
template <auto Method> void* op() { return reinterpret_cast<void*>(&To<Method>::call); }

double version() { return OD01_VERSION; }
std::int32_t init(const OnlineInitRecord*) { return g_server ? 1 : 0; }
void deinit() {}

void* symbol(const char* name) {
  using S = onl32::OnlineServer;
  static const std::map<std::string, void*> ops = {
      {"OD01_GetDLLVersion", reinterpret_cast<void*>(&version)},
      {"OD01_InitOnline", reinterpret_cast<void*>(&init)},
      {"OD01_DeInitOnline", reinterpret_cast<void*>(&deinit)},
      {"OD01_SetDrvOptions", op<&S::setDrvOptions>()},
      {"OD01_LoadDDF", op<&S::loadDDF>()},
      {"OD01_SetResourceAndLoadDDF", op<&S::setResourceAndLoadDDF>()},
      {"OD01_GetMode", op<&S::getMode>()},
      {"OD01_SetMode", op<&S::setMode>()},
      {"OD01_GetError", op<&S::getError>()},
      {"OD01_SetError", op<&S::setError>()},
      {"OD01_GetRealTimeErrorWord", op<&S::getRealTimeErrorWord>()},
      {"OD01_GetKernelVersion", op<&S::getKernelVersion>()},
      {"OD01_GetParaMode", op<&S::getParaMode>()},
      {"OD01_SavePara", op<&S::savePara>()},
      {"OD01_GetProgInfo", op<&S::getProgInfo>()},
      {"OD01_LoadDLF", op<&S::loadDLF>()},
      {"OD01_GetMemory", op<&S::getMemory>()},
      {"OD01_SetMemory", op<&S::setMemory>()},
      {"OD01_GetCommandResponse", op<&S::getCommandResponse>()},
      {"OD01_FTPWriteFile", op<&S::ftpWriteFile>()},
      {"OD01_FTPReadFile", op<&S::ftpReadFile>()},
      {"OD01_GetDevice", op<&S::getDevice>()},
      {"OD01_GetProcessor", op<&S::getProcessor>()},
      {"OD01_GetMemoryElementNumber", op<&S::getMemoryElementNumber>()},
      {"OD01_GetSizeAndAddressOfVarValue", op<&S::getSizeAndAddressOfVarValue>()},
      {"OD01_GetMinCycleTime", op<&S::getMinCycleTime>()},
      {"OD01_GetTargetFormat", op<&S::getTargetFormat>()},
      {"OD01_GetComm", op<&S::getComm>()},
      {"OD01_SetComm", op<&S::setComm>()},
      {"OD01_ReadValue", op<&S::readValue>()},
      {"OD01_GetSysTime", op<&S::getSysTime>()},
  };
  auto it = ops.find(name);
  return it == ops.end() ? nullptr : it->second;
}

// The work folder with its files.
bool prepare() {
  const std::string& dir = onl32fuzz::workDir();
  ::mkfifo((dir + "/PIPE").c_str(), 0600);
  std::string dlf(12, '\0');
  dlf += std::string("\x01\x00\x00\x01\x00\x00\x04\x00\x01\x02\x03\x04", 12);
  std::ofstream(dir + "/PROG.DLF", std::ios::binary) << dlf;
  std::ofstream(dir + "/SRC.TXT", std::ios::binary) << "a source of a file transfer\n";
  return true;
}

// A text with its file names in the work folder: the fields that name files
// (LOAD's first, FTP>'s third word, IDENT's value, RESOURCES' two, GETMEM's
// third) get the folder in front. Everything else is left as it is.
std::string inWorkFolder(const std::string& text) {
  const std::string dir = onl32fuzz::workDir() + "/";
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) return text;
  std::string key = text.substr(0, eq), value = text.substr(eq + 1);
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (key == "LOAD" || key == "IDENT") value = dir + value;
  if (key == "RESOURCES") {
    const std::size_t comma = value.find(',');
    value = dir + (comma == std::string::npos ? value : value.substr(0, comma + 1) + dir + value.substr(comma + 1));
  }
  if (key == "GETMEM") {
    const std::size_t second = value.find(',', value.find(',') + 1);
    if (second != std::string::npos && value.find(',') != std::string::npos)
      value = value.substr(0, second + 1) + dir + value.substr(second + 1);
  }
  if (key == "FTP>") {
    std::size_t at = 0;
    for (int word = 0; word < 2 && at != std::string::npos; ++word) {
      at = value.find(' ', at);
      if (at != std::string::npos) at = value.find_first_not_of(' ', at);
    }
    if (at != std::string::npos) value = value.substr(0, at) + dir + value.substr(at);
  }
  return text.substr(0, eq + 1) + value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = prepare();
  if (!ready || size < 2) return 0;
  const std::size_t scriptLength = std::min<std::size_t>(std::size_t(data[0]) | std::size_t(data[1]) << 8, size - 2);
  auto server = onl32fuzz::startServer(data + 2, scriptLength, std::string(1, '\0'));
  if (!server) return 0;
  g_server = server.get();
  onl32ns::Od01Library online;
  std::string failed;
  if (!online.bindSymbols(symbol, failed)) __builtin_trap();
  onl32ns::ServerHooks hooks;
  hooks.close = [] {};
  hooks.progress = [](std::uint32_t, std::uint32_t, int) {};
  hooks.selectConverter = [](std::uint8_t) { return true; };
  hooks.sleep = [](int) {};
  onl32ns::ServerCore core(online, hooks);
  const std::string all(reinterpret_cast<const char*>(data + 2 + scriptLength), size - 2 - scriptLength);
  std::size_t start = 0;
  for (int lines = 0; start < all.size() && lines < 16; ++lines) {
    std::size_t end = std::min(all.find('\n', start), all.size());
    std::string text = all.substr(start, end - start);
    start = end + 1;
    if (text.empty()) continue;
    const bool command = (static_cast<unsigned char>(text[0]) & 1) != 0;
    text.erase(0, 1);
    if (text.size() > 255) text.resize(255);
    for (char& c : text)
      if (c == '/' || c == '\\') c = '_';
    text = inWorkFolder(text);
    if (text.size() > 255) text.resize(255);
    if (command) core.command(text);
    else core.query(text);
  }
  // An FTP> still running ends with a cancel before the server goes.
  core.command("FTP>=7");
  for (int i = 0; i < 100000 && core.command("FTP>=8").text != onl32ns::serverText(644); ++i)
    std::this_thread::yield();
  online.unbind();
  g_server = nullptr;
  server->deInitOnline();
  return 0;
}
