#pragma once
// The program's trend window (a worksheet of kind 5) over a recorder of its
// own: it follows the simulated document, binds its channels to the signals
// the user chose with the trend tool (else to the first outputs of the
// simulated logic's gates), takes one sample after every
// accepted time step (queued while no window device is at hand), writes the
// samples to a value file in the temporary directory and draws them on the
// next display step; a full redraw paints the window and replays that file,
// so the picture survives repaints and resizes.
#include "recorder/recorder.h"

#include <array>
#include <string>
#include <vector>

namespace rec {

// The signals the user chose for the trend with the editor's trend tool: an
// output pin of a gate of a logic, in the order chosen, at most
// kChosenMax. The pointers are only compared with the project's live
// logics and gates, never followed blindly: a chosen signal whose gate or
// logic went is dropped by tr_PruneChosen.
struct ChosenSignal {
  const model::LogicRecord* logic = nullptr;
  const model::GateRecord* gate = nullptr;
  unsigned pin = 0;   // output pin, 1-based
};
inline constexpr int kChosenMax = 8;
enum class ChooseResult { Added, Removed, Full, NotRecordable };
// Takes the output pin for the trend, or takes it back when it was chosen.
ChooseResult tr_ToggleChosen(const model::LogicRecord* logic, const model::GateRecord* gate, unsigned pin);
// Whether an output of that signal type can be recorded.
bool tr_Recordable(model::PinSignalType type);
// Drops every chosen signal whose logic is not one of the document's, whose
// gate is no longer in its logic, or whose pin is gone; null drops all.
void tr_PruneChosen(const model::DocumentRecord* doc);
// A gate given back in place of another (Undo of a deletion puts a whole
// copy of the logic back): the signals chosen on `from` now name `to`.
void tr_RebindChosen(const model::GateRecord* from, const model::GateRecord* to);
const std::vector<ChosenSignal>& tr_ChosenSignals();
// Counts up at every change of the chosen signals.
unsigned tr_ChosenGeneration();
void tr_ClearChosen();

class TrendSheet {
public:
  // workFile: the value file the samples go to (deleted when the sheet goes).
  explicit TrendSheet(std::string workFile);
  ~TrendSheet();
  TrendSheet(const TrendSheet&) = delete;
  TrendSheet& operator=(const TrendSheet&) = delete;

  Recorder& recorder() { return r_; }
  // Binds to the document's simulated logic (its level-1 logic when none is
  // simulated yet) when that differs from the one bound; null unbinds.
  void follow(model::DocumentRecord* doc);
  // Makes this sheet's recorder the one the time step samples.
  void activate();
  // Paints the whole window on the current device and replays the samples;
  // the client size in device pixels (tr_WindowPixels), at every zoom.
  void paint(int clientWidth, int clientHeight);
  // Draws the samples taken since the last call on the current device.
  void drawPending();
  // One sample of every channel at time t (the step's hook calls it).
  void sample(double t);
  std::size_t pendingSamples() const { return pending_.size(); }
  // Moves the view over the recorded samples, as the scroll bar's actions
  // do: -9 back to the newest (the view follows the run again), -8 the start
  // of the recording, -7/-6 two divisions later/earlier, -5/-4 one window
  // later/earlier. While the view does not follow, new samples are recorded
  // but not drawn. True when the view changed (the window is to be painted
  // again); false without samples to scroll over.
  bool scroll(int code);
  bool following() const { return following_; }
  // The time at the right edge of the view while it does not follow.
  double viewTime() const { return viewTime_; }
  int boundChannels() const;
  // A gate, instance or logic of the model is about to be freed: the
  // channels bound to it are unbound (not drawn, no value read), and a
  // logic or instance list that went is bound afresh at the next follow.
  void forget(const void* record);

  // At most this many channels are bound.
  static constexpr int kAutoChannels = 8;

private:
  struct Sample {
    double time;
    std::array<double, kMaxChannels> values;
  };
  void bind();
  void take(const Sample& s, bool draw);
  Recorder r_;
  std::string workFile_;
  model::DocumentRecord* doc_ = nullptr;
  model::LogicRecord* logic_ = nullptr;
  model::GateInstance* instances_ = nullptr;
  unsigned chosenGeneration_ = 0;
  std::vector<Sample> pending_;
  bool painted_ = false;
  bool following_ = true;
  double viewTime_ = 0.0;
};

} // namespace rec
