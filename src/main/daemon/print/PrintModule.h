#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QObject>

#include "daemon/core/Module.h"
#include "daemon/print/PrintableImageView.h"

class QPrinter;

namespace marvokel::daemon {

// Margins on every side of a printed page, in points.
inline constexpr double kPrintMarginPoints = 36;

// Where printing goes; the defaults use the system's printers. Main thread.
struct PrintHooks {
  // A fresh copy of the print settings to start from.
  std::function<std::unique_ptr<QPrinter>()> makePrinter;
  // Shows the print panel and blocks until it closes; true when the user chose to print.
  std::function<bool(QPrinter&)> runPrintPanel;

  static PrintHooks system();
};

// Prints every page of `view` on `printer`: page n holds the view's n-th strip
// at the top margin, centred between the side margins. False when the
// printer cannot be painted on.
bool printPages(QPrinter& printer, const PrintableImageView& view);

// "print": prints an image sent as Base64, through the print panel.
class PrintModule final : public ContractModule<protocol::DaemonContract::Print> {
 public:
  explicit PrintModule(LineWriter& out, PrintHooks hooks = PrintHooks::system());

  void handlePrintImage(const std::optional<protocol::Params>& params, const std::string& requestId);
  // Answers success, then runs the print panel modally.
  void showPrintDialog(const QImage& image, const std::string& requestId);

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;

  PrintHooks hooks_;
  // Work queued on the main thread runs in this object's name: dropped with the module.
  QObject queueContext_;
};

}  // namespace marvokel::daemon
