#pragma once
// The macro bar's record: the sheet options of the active worksheet's logic
// as the frame reads them for the bar library's SB05_SetMacroBarMode (a null
// record there: no logic, the bar's buttons are disabled).
#include <cstdint>

namespace shell {

struct MacroBarRecord {
  std::uint8_t logicChanged;   // the last write changed the logic
  std::uint8_t options[3];     // 10000 raised frame, 10001 name in the box, 10002 box style
  std::int16_t style;          // 0 centred, 1..4 the corners (10003..10011)
  std::uint8_t secondRow;      // the name outside the box (10008..10011)
  std::uint8_t further[3];     // 10014 picture, 10015 background, 10017 pin stubs hidden
  char picture[16];            // the gate's picture file (12 characters)
  char background[16];         // the sheet's background picture file (12 characters)
  std::uint8_t fixedSize, resize;   // the picture dialog's two choices
  char bitmapDir[260];         // the project's "BITMAP" folder
};

} // namespace shell
