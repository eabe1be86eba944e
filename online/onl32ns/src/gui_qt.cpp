// ONL32NS with windows in the build: the QApplication on the main thread.
#include "gui.h"

#include "dialogkit/qtkit.h"
#include "onl32ns/help_forward.h"
#include "platform/endpoint.h"
#include "platform/uisink.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace onl32ns {

namespace {
std::unique_ptr<QApplication> gApp;

// The boxes of the server's start and of its windows through the dialog
// kit; the help of its windows in the help window of a running Zerlo
// (help_forward.h). A request is sent from a thread of the sink's own, so
// that the GUI thread never waits for another program; when no Zerlo takes
// it, a box says why there is no help.
class ServerGuiSink : public kit::QtSink {
public:
  ServerGuiSink() : worker_([this] { serve(); }) {}
  ~ServerGuiSink() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }
  bool help(const plat::ui::HelpRequest& request) override {
    // The help window is Zerlo's: a quit has nothing of this process to close.
    if (request.quit) return true;
    {
      std::lock_guard<std::mutex> lock(mu_);
      pending_.push_back(request);
    }
    cv_.notify_all();
    return true;
  }

private:
  void serve() {
    std::unique_lock<std::mutex> lock(mu_);
    while (true) {
      cv_.wait(lock, [this] { return stop_ || !pending_.empty(); });
      if (stop_) return;
      const plat::ui::HelpRequest request = pending_.front();
      pending_.pop_front();
      lock.unlock();
      const HelpForwarded f = forwardHelp(request, helpFrames(request.owner, helpClients(), plat::ipc::liveEndpoints()));
      if (!f.answered && gApp)
        QMetaObject::invokeMethod(gApp.get(), [why = f.why] {
          plat::ui::messageBox(why, "Zerlo Help", plat::ui::MB_OK | plat::ui::MB_ICONINFORMATION);
        }, Qt::QueuedConnection);
      lock.lock();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<plat::ui::HelpRequest> pending_;
  bool stop_ = false;
  std::thread worker_;
};
} // namespace

bool startGui(int& argc, char** argv) {
  if (gApp) return true;
  if (!haveDisplay()) return false;
  gApp = std::make_unique<QApplication>(argc, argv);
  // The server has no main window: closing the diagnosis window ends nothing.
  QApplication::setQuitOnLastWindowClosed(false);
  plat::ui::setSink(std::make_shared<ServerGuiSink>());
  return true;
}

void serveUntilClosed(const std::function<bool()>& closed, const std::function<void()>& wait) {
  if (!gApp) {
    wait();
    return;
  }
  QTimer watch;
  watch.setInterval(20);
  // exit(), not quit(): quit() first asks every window to close and is dropped
  // when one refuses (the diagnosis window refuses in its terminal layout
  // until the runtime asks it to close, which happens only after this loop).
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (closed()) QCoreApplication::exit(0);
  });
  watch.start();
  if (!closed()) QApplication::exec();
}

void stopGui() {
  if (!gApp) return;
  // Windows still open (a diagnosis window of a runtime that did not close
  // it) go with the application.
  QApplication::closeAllWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  plat::ui::setSink(nullptr);
  gApp.reset();
}

} // namespace onl32ns
