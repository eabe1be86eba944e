// Writes seeds for the engine's fuzz targets with the project's own tools:
// block code assembled by zasm (engine_code_fuzz: the first byte, even, says
// where the step code ends; the module code follows) and parameter lists
// written from the fuzz target's gate list with values set
// (engine_paramlist_fuzz).
#include "paramlist_gates.h"
#include "zasm/zasm.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

bool codeSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  const char* const steps[] = {
      "movr out:0, in:0\nend",
      "addr/2 in:0, const:0\nmovr out:0, stack:0\nstop\nend",
      "frame 8\ntop:\naddr out:0, const:0\nmovr out:0, stack:0\nfor @top, out:8, const:16\nend",
      "intinit #2, in:0, state:0\ninteg #2, in:0, const:0, const:0, const:8, state:0\nend",
      "rtotext/12 in:0, state:0\ntexttor state:0\nmovr out:0, stack:0\nend",
      "jf @x, in:0\ncall code:0\nx:\nichk in:0, in:2, in:4, #0\nend",
  };
  std::vector<std::uint8_t> module;
  std::string err;
  if (!zasm::assembleProcedure("ret/1 frame:0\nend", module, err)) return false;
  int n = 0;
  for (const char* text : steps) {
    std::vector<std::uint8_t> code;
    if (!zasm::assembleProcedure(text, code, err)) {
      std::fprintf(stderr, "%s: %s\n", text, err.c_str());
      return false;
    }
    // Step code of 3 + 8k bytes (zero-filled) for a first byte of 2k.
    std::size_t k = code.size() <= 3 ? 0 : (code.size() - 3 + 7) / 8;
    if (k > 127) return false;
    std::string bytes(1, char(2 * k));
    bytes.append(code.begin(), code.end());
    bytes.resize(1 + 3 + 8 * k, '\0');
    bytes.append(module.begin(), module.end());
    write(dir / ("step" + std::to_string(n++) + ".bin"), bytes);
  }
  // The run loop's own program, patched at two places (odd first byte).
  write(dir / "patched.bin", std::string("\x01\x05\x10\x11\x00", 5));
  return true;
}

bool paramSeeds(const fs::path& dir) {
  fs::create_directories(dir);
  for (int variant = 0; variant < 3; ++variant) {
    paramfuzz::Gates gates;
    for (std::size_t i = 0; i < gates.extra.size(); ++i) gates.extra[i] = variant * 10.0 + double(i) * 0.5 - 3;
    engine::ParamText text;
    gates.walk(text, engine::ParamMode::Write);
    if (text.text.empty()) return false;
    write(dir / ("list" + std::to_string(variant) + ".lpa"), text.text);
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const fs::path root = argv[1];
  if (!codeSeeds(root / "engine_code_fuzz")) return 1;
  if (!paramSeeds(root / "engine_paramlist_fuzz")) return 1;
  return 0;
}
