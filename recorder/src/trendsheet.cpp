#include "recorder/trendsheet.h"

#include "recorder/recfiles.h"
#include "recorder/trend.h"

#include "model/doccache.h"

#include <algorithm>
#include <cstdio>

namespace rec {

namespace {
std::vector<ChosenSignal> gChosen;
unsigned gChosenGeneration = 0;
// The trend sheets alive, told of every record the model frees (never
// destroyed, so that a sheet that goes at the program's exit finds it).
std::vector<TrendSheet*>& liveSheets() {
  static auto* sheets = new std::vector<TrendSheet*>;
  return *sheets;
}

// A record about to be freed: no chosen signal and no channel keeps it (a
// later record made at the same address is not the one chosen).
void forgetRecord(const void* record) {
  const std::size_t before = gChosen.size();
  std::erase_if(gChosen, [record](const ChosenSignal& c) { return c.logic == record || c.gate == record; });
  if (gChosen.size() != before) ++gChosenGeneration;
  for (TrendSheet* t : liveSheets()) t->forget(record);
}
} // namespace

bool tr_Recordable(model::PinSignalType t) {
  return t != model::kTypeSequence && !(t >= model::kTypeOpenWord && t < model::kTypeReal) && t <= model::kTypeMaxVector;
}

ChooseResult tr_ToggleChosen(const model::LogicRecord* logic, const model::GateRecord* gate, unsigned pin) {
  for (auto it = gChosen.begin(); it != gChosen.end(); ++it)
    if (it->logic == logic && it->gate == gate && it->pin == pin) {
      gChosen.erase(it);
      ++gChosenGeneration;
      return ChooseResult::Removed;
    }
  if (!logic || !gate || pin < 1 || pin > gate->OutputCount || !gate->Outputs ||
      !tr_Recordable(gate->Outputs[pin - 1].Type))
    return ChooseResult::NotRecordable;
  if (int(gChosen.size()) >= kChosenMax) return ChooseResult::Full;
  gChosen.push_back({logic, gate, pin});
  ++gChosenGeneration;
  return ChooseResult::Added;
}

void tr_PruneChosen(const model::DocumentRecord* doc) {
  const std::size_t before = gChosen.size();
  std::erase_if(gChosen, [doc](const ChosenSignal& c) {
    if (!doc) return true;
    for (const model::ProjectModule* m = doc->FirstModule; m; m = m->Next)
      for (const model::LogicRecord* l = model::firstLogicOf(m); l; l = l->Next) {
        if (l != c.logic) continue;
        for (const model::GateRecord* g = l->FirstGate; g; g = g->Next)
          if (g == c.gate)
            return c.pin < 1 || c.pin > g->OutputCount || !g->Outputs || !tr_Recordable(g->Outputs[c.pin - 1].Type);
        return true;
      }
    return true;
  });
  if (gChosen.size() != before) ++gChosenGeneration;
}

void tr_RebindChosen(const model::GateRecord* from, const model::GateRecord* to) {
  if (!from || !to || from == to) return;
  bool changed = false;
  for (ChosenSignal& c : gChosen)
    if (c.gate == from) {
      c.gate = to;
      changed = true;
    }
  if (changed) ++gChosenGeneration;
}

const std::vector<ChosenSignal>& tr_ChosenSignals() { return gChosen; }
unsigned tr_ChosenGeneration() { return gChosenGeneration; }
void tr_ClearChosen() {
  if (gChosen.empty()) return;
  gChosen.clear();
  ++gChosenGeneration;
}

TrendSheet::TrendSheet(std::string workFile) : workFile_(std::move(workFile)) {
  const std::size_t cut = workFile_.find_last_of('/');
  vf_UnitInit(r_, cut == std::string::npos ? std::string() : workFile_.substr(0, cut + 1));
  tr_SetupDefaults(r_);
  // The curve moves left as the simulation goes on.
  r_.recRoll = 1;
  model::doc_AddForgetListener(forgetRecord);
  liveSheets().push_back(this);
}

TrendSheet::~TrendSheet() {
  std::erase(liveSheets(), this);
  if (tr_ActiveRecorder() == &r_) tr_SetActiveRecorder(nullptr);
  vf_CloseOutput(r_, true);
  if (!workFile_.empty()) {
    std::remove(workFile_.c_str());
    std::remove((workFile_ + "~").c_str());
  }
}

void TrendSheet::activate() {
  tr_SetActiveRecorder(&r_, [this](double t) { sample(t); });
}

void TrendSheet::forget(const void* record) {
  if (!record) return;
  if (record == logic_ || record == instances_) {
    // Bound afresh at the next follow, whatever it then shows.
    logic_ = nullptr;
    instances_ = nullptr;
  }
  // The value file's closing writes no state of a logic that went.
  if (record == r_.recordedLogic) r_.recordedLogic = nullptr;
  auto unbind = [record](ChannelRecord& c) {
    if (c.logic != record && c.gate != record && c.instance != record) return;
    c.logic = nullptr;
    c.gate = nullptr;
    c.instance = nullptr;
    c.valuePtr = nullptr;
    c.hidden = 1;
  };
  for (auto& c : r_.channels) unbind(*c);
  if (r_.gateChannel) unbind(*r_.gateChannel);
}

int TrendSheet::boundChannels() const {
  int n = 0;
  for (const auto& c : r_.channels) n += c->logic != nullptr;
  return n;
}

void TrendSheet::follow(model::DocumentRecord* doc) {
  model::LogicRecord* logic = nullptr;
  model::GateInstance* instances = nullptr;
  if (doc) {
    logic = doc->SimLogic ? doc->SimLogic : doc->LevelLogics[1];
    instances = doc->SimLogic ? doc->SimInstances : doc->LevelInstances[1];
  }
  // Window documents are copies of the same record: what counts is the
  // logic and the instances the channels read.
  doc_ = doc;
  // The chosen signals are checked against the project before they bind.
  if (doc) tr_PruneChosen(doc);
  if (logic == logic_ && instances == instances_ && chosenGeneration_ == tr_ChosenGeneration()) return;
  logic_ = logic;
  instances_ = instances;
  chosenGeneration_ = tr_ChosenGeneration();
  pending_.clear();
  bind();
}

// The signals chosen with the trend tool on the logic, in the order chosen;
// without any, the first output (element 1) of each gate of the logic that
// has one of a recordable type, in list order, up to kAutoChannels; the
// other channels unbound.
void TrendSheet::bind() {
  vf_CloseOutput(r_, true);
  for (auto& c : r_.channels) {
    c->logic = nullptr;
    c->gate = nullptr;
    c->instance = nullptr;
    c->valuePtr = nullptr;
    c->hidden = 1;
  }
  int next = 1;
  bool chosen = false;
  for (const ChosenSignal& s : tr_ChosenSignals()) {
    if (s.logic != logic_ || !logic_) continue;
    chosen = true;
    model::GateInstance* in = instances_;
    for (model::GateRecord* g = logic_->FirstGate; g && in; g = g->Next, in = in->Next) {
      if (g != s.gate) continue;
      ChannelRecord* c = r_.channel(next);
      if (c && tr_BindChannelTo(r_, *c, logic_, g, in, s.pin, 1)) {
        c->pickX = g->X;
        c->pickY = g->Y;
        ++next;
      }
      break;
    }
  }
  model::GateInstance* in = instances_;
  for (model::GateRecord* g = logic_ && !chosen ? logic_->FirstGate : nullptr; g && in && next <= kAutoChannels;
       g = g->Next, in = in->Next) {
    if (!g->OutputCount || !g->Outputs) continue;
    if (!tr_Recordable(g->Outputs[0].Type)) continue;
    ChannelRecord* c = r_.channel(next);
    if (c && tr_BindChannelTo(r_, *c, logic_, g, in, 1, 1)) {
      c->pickX = g->X;
      c->pickY = g->Y;
      ++next;
    }
  }
  tr_ResetWindow(r_);
  r_.recFirstTime = r_.recLastTime = -1.0;
  if (logic_ && !workFile_.empty()) vf_OpenOutputAs(r_, logic_, workFile_);
}

void TrendSheet::sample(double t) {
  if (r_.channels.empty()) return;
  Sample s{t, {}};
  for (std::size_t i = 0; i < r_.channels.size() && i < s.values.size(); ++i)
    s.values[i] = tr_SampleValue(*r_.channels[i]);
  // A bounded queue: a window that shows nothing for long keeps the newest.
  if (pending_.size() >= 100000) pending_.erase(pending_.begin(), pending_.begin() + 50000);
  pending_.push_back(s);
}

void TrendSheet::take(const Sample& s, bool draw) {
  // The values taken at the step, recorded now.
  for (std::size_t i = 0; i < r_.channels.size(); ++i) r_.writeValues[i] = s.values[i];
  tr_RecordSample(r_, draw, s.time);
}

void TrendSheet::paint(int clientWidth, int clientHeight) {
  // Painting replays the value file that the samples are written to: the
  // next sample goes where the last one ended, not where the replay stopped.
  const long writeAt = r_.out ? r_.out->tell() : -1;
  const TrendPixels pixels;
  tr_SetClientSize(r_, clientWidth, clientHeight);
  tr_PaintTrend(r_);
  r_.recSampleTime = -1.0;
  tr_RecorderAccess(r_, false, 4, 0.0);
  tr_RecorderAccess(r_, true, 1, following_ ? r_.recLastTime : viewTime_);
  if (r_.out && writeAt >= 0) r_.out->seek(writeAt);
  r_.redrawRequest = false;
  painted_ = true;
  drawPending();
}

void TrendSheet::drawPending() {
  // Whichever sheet set the layer's zoom last, the samples go on in pixels.
  const TrendPixels pixels;
  for (const Sample& s : pending_) take(s, painted_ && r_.layoutValid && following_);
  pending_.clear();
}

bool TrendSheet::scroll(int code) {
  const double first = r_.recFirstTime, last = r_.recLastTime, window = r_.recWindowLength;
  // Nothing to scroll over: no seekable file, or everything in one window.
  if (!r_.out || !r_.recSeekable || r_.recXY || first < 0 || last - first <= window) {
    const bool changed = !following_;
    following_ = true;
    return changed;
  }
  const double at = following_ ? last : viewTime_;
  double t = at;
  switch (code) {
  case -9: t = last; break;
  case -8: t = first + window; break;
  case -7: t = at + 2 * r_.recTimePerDivision; break;
  case -6: t = at - 2 * r_.recTimePerDivision; break;
  case -5: t = at + window; break;
  case -4: t = at - window; break;
  default: return false;
  }
  t = std::max(t, first + window);
  const bool follow = t >= last;
  if (follow == following_ && (follow || t == viewTime_)) return false;
  following_ = follow;
  viewTime_ = follow ? 0.0 : t;
  return true;
}

} // namespace rec
