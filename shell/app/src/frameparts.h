// What the frame window, its commands and the worksheet windows share: the
// properties of a worksheet kind.
#pragma once

namespace zapp {

// Kinds 0-2 (the editing sheets) and 6 (the gate face) edit the program.
inline bool editingKind(int k) { return k <= 2 || k == 6; }

// The help context of a worksheet kind.
inline int helpOfKind(int kind) {
  static constexpr int kHelp[] = {603, 603, 603, 605, 608, 606, 604, 607};
  return kHelp[kind & 7];
}

// Kinds 0-4 have scroll bars.
inline bool hasScrollBars(int k) { return k < 5; }

} // namespace zapp
