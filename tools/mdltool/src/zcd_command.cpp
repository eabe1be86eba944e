// mdltool zcd FILE [OUT]: loads a project with its block libraries linked for
// the interpreter and writes its whole target program text, to OUT or to the
// program instance's text path of the settings library, as "mdltool equiv"
// writes it: the block code runs as in the program, the extern actions on, so
// that the formula and condition blocks have their code made by the formula
// parser (in a folder of the run's own, with the sequences' module files),
// and the flow blocks' transitions are gathered by time steps between two
// text passes.
#include "commands.h"

#include "engine/stepcmd.h"
#include "engine/vm.h"
#include "equiv/equiv.h"
#include "modelfiles/filelayer.h"
#include "modelfiles/project.h"
#include "obeltool/core.h"
#include "obeltool/mstrbuf.h"
#include "platform/paths.h"
#include "zcdwriter/zcdwriter.h"

#include <string>

#include <sys/stat.h>

namespace mdltool {

namespace {

std::string settingsPath(int (*getter)(MStrBuf*)) {
  MStrBuf b{};
  const int r = getter(&b);
  std::string s = msb::ToString(&b);
  msb::Free(&b);
  return r == 1 ? s : std::string();
}

int cmdZcd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string target = args.size() > 1 ? args[1] : std::string();
  if (target.empty()) {
    obel::SetBINPathByString(plat::path::join(plat::path::programDir(), "mdltool").c_str());
    target = settingsPath([](MStrBuf* b) { return obel::GetPathToProjectZCDForInst(b, 0); });
    if (target.empty()) {
      err << "mdltool: the settings give no path for the target program text\n";
      return 1;
    }
  }
  // The text is written beside its place and renamed into it: a FIFO, a
  // device or a folder at the name is refused, never replaced (as resave does).
  if (struct stat st; ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    err << "mdltool: " << target << (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file")
        << "; not replaced\n";
    return 1;
  }
  WorkDir work;
  if (!work.make("", "zcd", err)) return 1;
  zcd::WriterEnvironment& env = zcd::writerEnvironment();
  const zcd::WriterEnvironment previousEnv = env;
  env.mainPath = [target] { return target; };
  int rc = 1;
  {
    // The writer's temporary folder is the run's own TEMP from here on.
    const equiv::FormulaLibraries formulas(plat::path::programDir(), plat::path::join(work.path, "bin"));
    const auto previous = modelfiles::setModuleLinker(engine::vm_LinkCode);
    ToolDocument td;
    if (!formulas.error().empty()) {
      err << "mdltool: the formula parser: " << formulas.error() << "\n";
    } else if (loadAny(args[0], err)) {
      std::string why;
      if (!engine::linkDocument(*td.doc, &why)) err << "mdltool: " << why << "\n";
      // Written as the program writes it for the target: a first pass
      // allocates, time steps gather the flow blocks' transitions, the
      // second pass writes them.
      model::LogicRecord* main = equiv::programLogic(*td.doc);
      const bool written = main && !equiv::writeWithLinks(*td.doc, main, [&] {
                                     td.doc->LevelInstances[1] = main->FirstInstance;
                                     return zcd::zcd_WriteProgram(*td.doc, &why) ? std::string("written") : std::string();
                                   }).empty();
      if (written) {
        out << target << "\n";
        rc = 0;
      } else {
        err << "mdltool: " << (main ? why : std::string("the project has no logic")) << ": " << target << "\n";
      }
    }
    engine::vm_ForgetDocument(td.doc);
    modelfiles::setModuleLinker(previous);
  }
  env = previousEnv;
  return rc;
}

struct Registrar {
  Registrar() {
    addCommand({"zcd", "FILE [OUT]",
                "write a project's target program text (to OUT, or to the instance's text path)", 1, 2, cmdZcd});
  }
} registrar;

} // namespace
} // namespace mdltool
