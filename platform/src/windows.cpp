// The registry of this process's windows and the routing of window messages.
#include "platform/windows.h"
#include "platform/endpoint.h"

#include <map>
#include <mutex>

namespace plat::win {

WindowTarget::~WindowTarget() = default;

// The timeout is ignored here: a target without its own override gets a plain send.
std::optional<std::int64_t> WindowTarget::sendWithin(std::uint32_t msg, std::int64_t w, std::int64_t l, int) {
  return send(msg, w, l);
}

namespace {
// windows holds targets registered under a handle id, and attached holds targets keyed by an
// endpoint id; target() searches windows first.
struct Registry {
  std::mutex mu;
  std::map<handles::Id, std::shared_ptr<WindowTarget>> windows, attached;
};
Registry& reg() {
  static Registry* r = new Registry;  // outlives static destructors of the libraries
  return *r;
}
} // namespace

// Returns 0 and stores nothing for a null target or when no handle can be allocated. The handle is
// given the raw pointer, while the registry's shared_ptr keeps the target alive until
// unregisterWindow.
handles::Id registerWindow(std::shared_ptr<WindowTarget> t) {
  if (!t) return 0;
  handles::Id id = handles::allocate(t.get(), kWindowHandleKind);
  if (id == 0) return 0;
  Registry& r = reg();
  std::lock_guard<std::mutex> lk(r.mu);
  r.windows[id] = std::move(t);
  return id;
}

// An unknown id returns before any handle is released; the handle is released only after its entry
// has left the map.
void unregisterWindow(handles::Id id) {
  std::shared_ptr<WindowTarget> gone;  // destroyed outside the lock
  {
    Registry& r = reg();
    std::lock_guard<std::mutex> lk(r.mu);
    auto it = r.windows.find(id);
    if (it == r.windows.end()) return;
    gone = std::move(it->second);
    r.windows.erase(it);
  }
  handles::release(id);
}

// Replaces any target already attached to the same endpoint.
bool attachToEndpoint(handles::Id endpointId, std::shared_ptr<WindowTarget> t) {
  if (endpointId == 0 || !t) return false;
  Registry& r = reg();
  std::lock_guard<std::mutex> lk(r.mu);
  r.attached[endpointId] = std::move(t);
  return true;
}

void detachFromEndpoint(handles::Id endpointId) {
  // Declared before the lock, so it is destroyed after the lock is released.
  std::shared_ptr<WindowTarget> gone;
  Registry& r = reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.attached.find(endpointId);
  if (it == r.attached.end()) return;
  gone = std::move(it->second);
  r.attached.erase(it);
}

std::shared_ptr<WindowTarget> target(handles::Id id) {
  Registry& r = reg();
  std::lock_guard<std::mutex> lk(r.mu);
  auto it = r.windows.find(id);
  if (it != r.windows.end()) return it->second;
  it = r.attached.find(id);
  if (it != r.attached.end()) return it->second;
  return nullptr;
}

// A registered window or attached target gets the message directly. Any other id is looked up as
// an ipc endpoint name, and the result is false when there is none.
bool postMessage(handles::Id id, std::uint32_t msg, std::int64_t w, std::int64_t l) {
  if (id == 0) return false;
  if (auto t = target(id)) return t->post(msg, w, l);
  std::string name = ipc::nameOfId(id);
  if (name.empty()) return false;
  ipc::Message m;
  m.msg = msg;
  m.wParam = w;
  m.lParam = l;
  return ipc::post(name, m);
}

// Routes as postMessage does. nullopt means id 0, no endpoint name, or an empty result from
// ipc::send.
std::optional<std::int64_t> sendMessage(handles::Id id, std::uint32_t msg, std::int64_t w, std::int64_t l,
                                        int timeoutMs) {
  if (id == 0) return std::nullopt;
  if (auto t = target(id)) return t->sendWithin(msg, w, l, timeoutMs);
  std::string name = ipc::nameOfId(id);
  if (name.empty()) return std::nullopt;
  ipc::Message m;
  m.msg = msg;
  m.wParam = w;
  m.lParam = l;
  auto a = ipc::send(name, m, timeoutMs);
  if (!a) return std::nullopt;
  return a->result;
}

} // namespace plat::win
