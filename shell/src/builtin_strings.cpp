// The program's built-in English strings: the table the language library
// ZEZODAR is built from, and the strings the program uses without it.
#include "shell/builtin_strings.h"
#include <iterator>

namespace shell {
namespace {

const kit::StringEntry kStrings[] = {
    {1, "Zerlo"},
    {2, " - [%s]"},
    // The text of command 323 outside and inside the online mode.
    {3, "Interface &Diagnosis"},
    {4, "Online &Diagnosis"},
    // The titles of the face editor's columns of unplaced ports.
    {10, "Inputs"},
    {11, "Outputs"},
    {12, ""},
    {13, "Output"},
    {14, "Input"},
    {20, "In%d"},
    {21, "Out%d"},
    // The first line of the target program text's header.
    {100, "Zerlo target program text"},
    // The caption drawn in place of a picture that could not be loaded.
    {101, "Picture"},
    // The comment lines around an included file (%s: its path).
    {102, "; include %s\n"},
    {103, "; end of include %s\n"},
    {104, "; read error in %s\n"},
    {105, "; cannot open %s\n"},
    // Title prefixes of worksheets: second simulation sheet, trend sheet,
    // face editor, edit view, any other sheet (none).
    {1000, "Simulation 2: "},
    {1001, "Trend: "},
    {1002, "Face editor: "},
    {1007, "Edit: "},
    {1009, ""},
    // The document text of a newly named subprogram.
    {2000, "Subprogram"},
    // The text tiled over every sheet: none.
    {2001, ""},
    {10000, "Worksheet"},
    {10001, "Simulation"},
    {10002, "View"},
    {10003, "%s: %s   %s   %s"},
    {10004, "Printing page %d of %d"},
    // The status line's text for a help context (the dialog or state the
    // user is in): 60000 + the context for the dialogs 1..199 and the states
    // 601..649; by the worksheet's kind for 603 (60651..60653); 60654 online,
    // 60655 the simulation sheet, 60650 above 649, 60656 any other.
    {60003, "Choose the subprogram to open, or type the name of a new one."},
    {60004, "Choose the subprogram to delete."},
    {60005, "Choose a block and its library, or under Standard type a built-in gate's name (And, Or, ...)."},
    {60009, "Enter the values of the table."},
    {60011, "Save the changes of the project?"},
    {60014, "Downloading the program to the target."},
    {60015, "Enter the text and its size."},
    {60016, "Enter the name of the connector."},
    {60020, "Choose the library to remove from the project."},
    {60021, "Choose the subprogram whose gate face to design."},
    {60025, "About Zerlo."},
    {60026, "Enter the parameter's value, designation and remark."},
    {60030, "Choose the subprogram to copy and name the copy."},
    {60034, "Sheet size, zoom, cross text blocks and refresh time."},
    {60041, "Enter the text parameter."},
    {60043, "Choose a template, a name and a folder for the new project."},
    {60044, "Choose a block library."},
    {60048, "Choose the printer and the pages."},
    {60055, "The errors and warnings of the compile."},
    {60060, "Compiling the program."},
    {60062, "Choose the interface and its settings."},
    {60067, "Choose the library to replace."},
    {60072, "There is no connection to the interface."},
    {60073, "Choose the picture of the subprogram's gate."},
    {60074, "Choose the background picture of the sheet."},
    {60077, "Choose the subprogram to rename and its new name."},
    {60078, "Choose the project to open."},
    {60601, "No project is open: File > New Project... or File > Open Project..."},
    {60602, "The project is open: View > Main Program (F6) shows its main sheet."},
    {60604, "Face editor: design how the subprogram's gate looks."},
    {60606, "Trend sheet: the recorded values; the page and arrow keys move the view."},
    {60607, "Value sheet: the values of the block parameters."},
    {60608, "Parameter sheet of the simulated program."},
    // The pointer's own texts (the edit cursor option shows what lies under
    // it): each is true while the pointer only shows what a press would do
    // and while the press's gesture goes on.
    {60610, "Moving the worksheet: let go where it belongs."},
    {60611, "A block: drag it to move it, and let go where it belongs."},
    {60612, "A wire: drag its line to move it, and let go where it belongs."},
    {60613, "Wiring: click where the wire bends, then the input pin where it ends."},
    {60614, "Delete Mode: click a block or a wire to delete it."},
    {60616, "Replace Mode: drop a block from the toolbox onto a block to put it in its place, wires kept."},
    {60617, "Shift on a block: drag it to copy it, and let go where the copy belongs."},
    {60618, "Saving the project."},
    {60619, "Loading the project."},
    {60620, "Starting Zerlo."},
    {60621, "Face editor: click where the line ends."},
    {60622, "Free sheet: Shift and the right button open a row of space here, Ctrl and the right button close it."},
    {60623, "Free sheet: Shift and a click open a column of space here, Ctrl and a click close it."},
    {60624, "Free sheet: Shift opens space here, Ctrl closes it (a click: a column, the right button: a row)."},
    {60625, "Connect Mode: press on an output pin and let go on an input pin."},
    {60626, "Selected blocks: drag one of them to move them all."},
    {60627, "Disconnect Mode: click a wire to take it away."},
    {60650, "For help, press F1."},
    // The main program in a window of its own (230): edited as its first
    // window is, with the toolbox.
    {60651, "Main program in a window of its own: place blocks from the toolbox and wire them."},
    {60652, "Worksheet: place blocks from the toolbox and wire them."},
    {60653, "Subprogram: place blocks from the toolbox and wire them."},
    {60654, "Online: the target's values are shown."},
    {60655, "Simulation sheet: Simulation > Start from Time Zero, then Next Step."},
    {60656, "Ready."},
};

// The print progress dialog 101: caption, page text (1001), Cancel (107).
const kit::DialogTextEntry kDialogTexts[] = {
    {101, 0, "Printing"},
    {101, 1001, ""},
    {101, 107, "Cancel"},
};

const kit::ResourceTable kTable{kStrings, std::size(kStrings), kDialogTexts, std::size(kDialogTexts), nullptr, 0};

} // namespace

const kit::ResourceTable& builtinTable() { return kTable; }

const char* builtinString(unsigned id) { return kTable.string(id); }

} // namespace shell
