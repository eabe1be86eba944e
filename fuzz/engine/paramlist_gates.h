/*
 * Holds kN + 1 gates with matching instances in fixed arrays. The first kN gates, with kinds from
 * kKinds, are chained by Next into the list that walk hands to lst_WalkList. The last gate is
 * reached only inside the macro: g[7] points at the logic sub, whose first gate is g[kN], and
 * in[7] lists in[kN] as its child. g[6] points at the compiled type with three described fields.
 * Every instance gets its own 8 extra and 2 state values, and all gates share one output pin.
 */
#pragma once
// The small gate list the parameter list fuzz target reads into and its seed
// writer writes from: a macro holding a vector gate, a compiled type with
// described fields and a few built-in kinds.
#include "engine/paramlist.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace paramfuzz {

struct Gates {
  static constexpr unsigned kKinds[] = {57, 7, 28, 49, 53, 55, 133, 0};
  static constexpr std::size_t kN = sizeof kKinds / sizeof kKinds[0];
  model::GateRecord g[kN + 1]{};
  model::GateInstance in[kN + 1]{};
  std::vector<double> extra = std::vector<double>((kN + 1) * 8, 0.0), state = std::vector<double>((kN + 1) * 2, 0.0);
  model::OutputPin out{1, 20, 0};
  std::uint8_t fields[3 * 48]{};
  model::GateTypeRecord type{};
  model::LogicRecord sub{};

  Gates() {
    const char* prompts[] = {"Gain", "%2 0%10%", "Label"};
    const std::uint8_t types[] = {1, 1, 3};
    const std::uint16_t offsets[] = {0, 8, 16};
    for (int i = 0; i < 3; ++i) {
      std::uint8_t* f = fields + i * 48;
      f[0] = types[i];
      f[1] = i == 2 ? 40 : 1;
      std::memcpy(f + 3, prompts[i], std::strlen(prompts[i]));
      // The array is zero-filled and no prompt is longer than 8 characters, so each prompt stays
      // terminated.
      f[44] = std::uint8_t(offsets[i]);
    }
    std::memcpy(type.Name, "FUZZ", 5);
    type.ParamFields = fields;
    type.ParamFieldCount = 3;
    std::memcpy(sub.Name, "SUB", 4);
    for (std::size_t i = 0; i <= kN; ++i) {
      g[i].Kind = std::uint8_t(i < kN ? kKinds[i] : 55);
      g[i].ExtraCount = 8;
      g[i].OutputCount = 1;
      g[i].Outputs = &out;
      in[i].ExtraValues = &extra[i * 8];
      in[i].ExtraSlotCount = 8;
      in[i].StateValues = &state[i * 2];
      in[i].StateSlotCount = 2;
      if (i + 1 < kN) {
        g[i].Next = &g[i + 1];
        in[i].Next = &in[i + 1];
      }
    }
    g[6].Sub = &type;
    g[7].Sub = &sub;
    sub.FirstGate = &g[kN];
    in[7].Children = &in[kN];
  }
  Gates(const Gates&) = delete;
  Gates& operator=(const Gates&) = delete;

  void walk(engine::ParamText& text, engine::ParamMode mode) {
    engine::lst_WalkList(&g[0], &in[0], text, mode, nullptr);
  }
};

} // namespace paramfuzz
