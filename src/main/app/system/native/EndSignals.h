#pragma once

#include <functional>
#include <memory>

#include <QObject>

// The signals that end the app from outside (SIGTERM, as a session that ends
// sends it; SIGHUP; SIGINT) turned into a call on the UI thread, so that the
// app can end as a quit does: the handler only writes the signal's number to
// a pipe, which a socket notifier on the event loop reads.
namespace marvokel::native {

class EndSignals final : public QObject {
 public:
  // Installs the handlers (one watcher per process; a second install fails
  // and gives none, as does a pipe that cannot be made). `ended` runs on the
  // UI thread with the signal's number, once per signal received.
  static std::unique_ptr<EndSignals> install(std::function<void(int signal)> ended);
  // Puts the default handlers back and closes the pipe.
  ~EndSignals() override;

 private:
  EndSignals(int read_end, int write_end, std::function<void(int)> ended);
  void drain();

  int read_end_;
  int write_end_;
  std::function<void(int)> ended_;
};

}  // namespace marvokel::native
