/*
 * Binds the code generator to its external libraries at run time. bindSettings binds a tool
 * library's settings functions through the module-wide toolbind binding, then loads an optional
 * language resource library from that tool's language folder. bindReader asks that binding for the
 * description reader's path, resolves the reader's exports into a ReaderApi and opens the
 * description file; reader() hands out that ReaderApi only while the file is open. releaseReader
 * and releaseSettings undo each step, and the destructor calls both, reader first, so bindSettings
 * must succeed before bindReader can.
 */
#include "library_binder.h"

#include <sys/stat.h>

#include "ddfreader/ddf01.h"
#include "platform/library.h"
#include "toolbind/toolbind.h"

namespace cg {
namespace {

// The names the code generator binds of ObelTool, in this order.
const std::vector<std::string> kSettingsNames = {
    "GetDLLVersion",       "AppendMsgLine",   "AppendMsgFile",   "EmptyMsgWnd",
    "CloseMsgWnd",         "GetPathToMsgConvDLL", "SetBINPath",  "GetObelLanguage",
    "SetObelLanguage",     "GetObelLanguagePath", "GetPathToDdfReaderDLL", "DeleteMStrBuf"};

// The export of a language resource library, one convention for every
// library that uses one (code generator, formula parser):
//   int LoadResString(unsigned id, char* buf, int size)
// copies the text of id with its terminating zero into buf (size bytes) and
// returns its length; 0 when the library has no text for id.
using ResourceStringFn = int (*)(unsigned id, char* buf, int size);

// Every pointer stays null until bindReader resolves it, and releaseReader puts a fresh ReaderApi
// in place, so no pointer outlives its library; each override only forwards to its pointer.
class ReaderApi : public DdfApi {
public:
  DDF01_GetDLLVersion_t GetDLLVersion = nullptr;
  DDF01_Open_t Open = nullptr;
  DDF01_Close_t Close = nullptr;
  DDF01_GetTargetFormat_t GetTargetFormat = nullptr;
  DDF01_GetTargetAddressFormat_t GetTargetAddressFormat = nullptr;
  DDF01_GetMVLAddressAndSize_t GetMVLAddressAndSize = nullptr;
  DDF01_GetMVLTableAddressAndSize_t GetMVLTableAddressAndSize = nullptr;
  DDF01_GetMVLStructInfoAddressAndSize_t GetMVLStructInfoAddressAndSize = nullptr;
  DDF01_GetModulAddress_t GetModulAddress = nullptr;
  DDF01_GetVarSizeAndAddress_t GetVarSizeAndAddress = nullptr;
  DDF01_ConvertStringToBin_t ConvertStringToBin = nullptr;
  DDF01_ConvertLongToBin_t ConvertLongToBin = nullptr;
  DDF01_ConvertWordToBin_t ConvertWordToBin = nullptr;
  DDF01_ConvertFloatToBin_t ConvertFloatToBin = nullptr;
  DDF01_ConvertAddressToBin_t ConvertAddressToBin = nullptr;
  DDF01_ConvertDLBlockStartAddressToBin_t ConvertDLBlockStartAddressToBin = nullptr;

  int getTargetAddressFormat(uint8_t* f) override { return GetTargetAddressFormat(f); }
  int getMVLAddressAndSize(uint32_t* a, uint32_t* s) override { return GetMVLAddressAndSize(a, s); }
  int getMVLTableAddressAndSize(uint32_t* a, uint16_t* c) override { return GetMVLTableAddressAndSize(a, c); }
  int getMVLStructInfoAddressAndSize(uint32_t* a, uint32_t* s) override {
    return GetMVLStructInfoAddressAndSize(a, s);
  }
  int getModulAddress(const char* name, uint32_t* a) override { return GetModulAddress(name, a); }
  // Copies the query into the library's own struct with address and size zeroed, then copies back
  // only those two results; the library's answer code passes through unchanged.
  int getVarSizeAndAddress(cg::DdfVarQuery* q) override {
    ::DdfVarQuery r{q->area, q->index, q->element, 0, 0};
    int res = GetVarSizeAndAddress(&r);
    q->address = r.address;
    q->size = r.size;
    return res;
  }
  int convertStringToBin(MC01_VariableRef* ref, const char* value) override {
    DdfVarValue v{ref->area, ref->index, ref->element, ref->address, ref->size, ref->buffer};
    return ConvertStringToBin(&v, value);
  }
  int convertLongToBin(uint32_t v, unsigned char* o, int n) override { return ConvertLongToBin(v, o, n); }
  int convertWordToBin(uint16_t v, unsigned char* o, int n) override { return ConvertWordToBin(v, o, n); }
  int convertFloatToBin(float v, unsigned char* o, int n) override { return ConvertFloatToBin(v, o, n); }
  int convertAddressToBin(uint32_t v, unsigned char* o, int n) override { return ConvertAddressToBin(v, o, n); }
};

// Sets out even when the symbol is missing (then to null), so a failed look leaves no earlier
// pointer behind.
template <class F> bool look(plat::lib::Handle h, const char* name, F& out) {
  out = plat::lib::symbolAs<F>(h, name);
  return out != nullptr;
}

class LibraryBinder : public Binder {
public:
  explicit LibraryBinder(LibraryBinderOptions o) : opt_(std::move(o)) {}
  ~LibraryBinder() override {
    releaseReader();
    releaseSettings();
  }

  // When the module binding is already bound, this returns 0 without setting settingsBound_, so
  // releaseSettings later leaves that binding alone.
  int bindSettings() override {
    auto& tb = toolbind::moduleBinding();
    if (tb.bound()) return 0;
    toolbind::BindOptions o;
    o.minVersion = 0.02;
    o.names = kSettingsNames;
    o.dir = opt_.obelToolDir;
    o.binDir = opt_.binDir;
    o.anchor = toolbind::Anchor::HostProgram;
    toolbind::BindStatus s = tb.bind(o);
    // The second try, anchored at this module, happens only for NotFound and only when no tool
    // directory was given; an explicit directory is never second-guessed.
    if (s == toolbind::BindStatus::NotFound && opt_.obelToolDir.empty()) {
      // All deliverables share one program directory: beside this library
      // is where the host program would have it.
      tb.unbind();
      o.anchor = toolbind::Anchor::ThisModule;
      s = tb.bind(o);
    }
    // Each failure unbinds before returning: 2 for NotFound or LoadFailed, 3 for SetBINPathFailed,
    // 1 for any other status.
    switch (s) {
      case toolbind::BindStatus::Bound:
        break;
      case toolbind::BindStatus::NotFound:
      case toolbind::BindStatus::LoadFailed:
        tb.unbind();
        return 2;
      case toolbind::BindStatus::SetBINPathFailed:
        tb.unbind();
        return 3;
      default:
        tb.unbind();
        return 1;
    }
    settingsBound_ = true;
    // The language resource library is optional.
    std::string dir;
    // A language of 0 from the binding is replaced by 2 before the folder is asked for.
    int lang = tb.language() ? tb.language() : 2;
    // Without the language folder there is no library to look for in it.
    struct stat st {};
    if (tb.getPath("GetObelLanguagePath", dir, lang) && !dir.empty() && ::stat(dir.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      // A failed load leaves res_ and resString_ null; resourceText then answers false, and
      // bindSettings still returns 0.
      res_ = plat::lib::load(toolbind::joinDir(dir, "CGLINK30RES.DLL"));
      if (res_) resString_ = plat::lib::symbolAs<ResourceStringFn>(res_, "LoadResString");
    }
    return 0;
  }

  // Releases any earlier reader first, so a second call replaces the first. Codes: 2 without a
  // bound settings path or loadable library, 1 for a missing version export or a version below
  // 2.0, 4 for any other missing export, 3 when the file does not open.
  int bindReader(const std::string& ddfPath) override {
    releaseReader();
    auto& tb = toolbind::moduleBinding();
    std::string path;
    if (!tb.bound() || !tb.getPath("GetPathToDdfReaderDLL", path) || path.empty()) return 2;
    lib_ = plat::lib::load(path);
    if (!lib_) return 2;
    ReaderApi& a = api_;
    if (!look(lib_, "DDF01_GetDLLVersion", a.GetDLLVersion) || a.GetDLLVersion() < 2.0) {
      releaseReader();
      return 1;
    }
    // The && chain stops at the first missing export; the pointers after it stay null until
    // releaseReader clears them all.
    bool all = look(lib_, "DDF01_Open", a.Open) && look(lib_, "DDF01_Close", a.Close) &&
               look(lib_, "DDF01_GetTargetFormat", a.GetTargetFormat) &&
               look(lib_, "DDF01_GetTargetAddressFormat", a.GetTargetAddressFormat) &&
               look(lib_, "DDF01_GetMVLAddressAndSize", a.GetMVLAddressAndSize) &&
               look(lib_, "DDF01_GetMVLTableAddressAndSize", a.GetMVLTableAddressAndSize) &&
               look(lib_, "DDF01_GetMVLStructInfoAddressAndSize", a.GetMVLStructInfoAddressAndSize) &&
               look(lib_, "DDF01_GetModulAddress", a.GetModulAddress) &&
               look(lib_, "DDF01_GetVarSizeAndAddress", a.GetVarSizeAndAddress) &&
               look(lib_, "DDF01_ConvertStringToBin", a.ConvertStringToBin) &&
               look(lib_, "DDF01_ConvertLongToBin", a.ConvertLongToBin) &&
               look(lib_, "DDF01_ConvertWordToBin", a.ConvertWordToBin) &&
               look(lib_, "DDF01_ConvertFloatToBin", a.ConvertFloatToBin) &&
               look(lib_, "DDF01_ConvertAddressToBin", a.ConvertAddressToBin) &&
               look(lib_, "DDF01_ConvertDLBlockStartAddressToBin", a.ConvertDLBlockStartAddressToBin);
    if (!all) {
      releaseReader();
      return 4;
    }
    // Open answers 0 on failure; open_ is set only after it succeeds, so reader() stays null until
    // then.
    if (a.Open(ddfPath.c_str()) == 0) {
      releaseReader();
      return 3;
    }
    open_ = true;
    return 0;
  }

  DdfApi* reader() override { return open_ ? &api_ : nullptr; }

  void releaseReader() override {
    // Close comes before unload because Close lives in the library; it is called only for a file
    // that was opened.
    if (open_ && api_.Close) api_.Close();
    open_ = false;
    if (lib_) plat::lib::unload(lib_);
    lib_ = nullptr;
    api_ = ReaderApi();
  }

  void releaseSettings() override {
    // Unbinds the module binding only when this object bound it.
    if (res_) plat::lib::unload(res_);
    res_ = nullptr;
    resString_ = nullptr;
    if (settingsBound_) toolbind::moduleBinding().unbind();
    settingsBound_ = false;
  }

  bool resourceText(int id, std::string& out) override {
    if (!resString_) return false;
    char buf[1024];
    int n = resString_(static_cast<unsigned>(id), buf, sizeof buf);
    // A length of 0 means no text; a length of 1024 or more means the text and its zero did not
    // fit the buffer. For example, 1023 characters plus the zero fill the 1024 bytes exactly and
    // are accepted. On either refusal out is left unchanged.
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) return false;
    out.assign(buf, static_cast<size_t>(n));
    return true;
  }

private:
  LibraryBinderOptions opt_;
  bool settingsBound_ = false;
  plat::lib::Handle lib_ = nullptr, res_ = nullptr;
  ResourceStringFn resString_ = nullptr;
  ReaderApi api_;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<Binder> makeLibraryBinder(const LibraryBinderOptions& options) {
  return std::make_unique<LibraryBinder>(options);
}

}  // namespace cg
