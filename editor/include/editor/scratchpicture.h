#pragma once
// The pictures the insert box shows of its blocks (the preview of the chosen
// block, the picture that follows a drag, the size probe of a drop). A
// picture holds only what to draw: each block by its library and name at a
// point. Its gates are made for a draw or a size in a private document with
// a logic of its own that no module holds, and freed at once. So a picture
// never reaches the project (never saved, never numbered among its gates,
// never marking it changed) and never keeps a pointer into it that an edit
// of the project could leave behind.
#include "editor/host.h"

#include <string>

namespace editor {

struct ScratchPicture;

// A new, empty picture (its logic named name, "999FBPICW" and the like).
ScratchPicture* pic_New(const std::string& name);
void pic_Free(ScratchPicture* picture);
// The name of the logic its blocks are made in ("" for no picture).
std::string pic_Name(const ScratchPicture* picture);
// Adds a block of a module ("": by its name, a module's block or a built-in
// kind; "%STD": the standard table, a port with the parameter as its
// dimension; else the named library or the project's own module) at a sheet
// point; the block's handle, or null when no such block can be made.
void* pic_AddBlock(ScratchPicture* picture, const std::string& module, const std::string& name, int parameter,
                   int x, int y);
// The size of a block (its gate rectangle with the pins); false for no block.
bool pic_BlockSize(ScratchPicture* picture, void* block, int& width, int& height);
// The block's gate box (its place and its body's size, without the pins) as
// it is drawn; false for no block.
bool pic_BlockBox(const void* block, int& x, int& y, int& width, int& height);
// Takes a block out of the picture; false when it is none of its blocks.
bool pic_RemoveBlock(ScratchPicture* picture, void* block);
// Draws every block on the drawing layer's current device as a sheet of
// clientW x clientH draws them.
void pic_Draw(ScratchPicture* picture, int clientW, int clientH);

} // namespace editor
