#include "daemon/print/PrintModule.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "common/log/Log.h"
#include "common/protocol/ErrorCodes.h"
#include "daemon/core/RequestParams.h"

namespace marvokel::daemon {

namespace {

constexpr const char* kInvalidImage = "Failed to decode image data";

// Strict standard Base64: anything outside the alphabet (white space, a data-URL head) fails.
std::optional<QByteArray> decodeBase64(const std::string& text) {
  auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

}  // namespace

PrintHooks PrintHooks::system() {
  return {
      [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); },
      [](QPrinter& printer) {
        QPrintDialog dialog(&printer);
        // In front and active, as the app that asked is.
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        return dialog.exec() == QDialog::Accepted;
      },
  };
}

bool printPages(QPrinter& printer, const PrintableImageView& view) {
  printer.setFullPage(true);  // the painter's origin at the paper's corner: the margins are ours
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QPageLayout layout = printer.pageLayout();
  const QRectF paper = layout.fullRect(QPageLayout::Point);
  const QMarginsF margins = layout.margins(QPageLayout::Point);
  const double printableWidth = paper.width() - margins.left() - margins.right();
  const double devicePerPoint = printer.resolution() / 72.0;

  for (int page = 1; page <= view.pageCount(); ++page) {
    if (page > 1) printer.newPage();
    const QRectF strip = view.rectForPage(page);
    painter.save();
    painter.scale(devicePerPoint, devicePerPoint);
    painter.translate(margins.left() + (printableWidth - view.size().width()) / 2, margins.top());
    painter.setClipRect(QRectF(0, 0, strip.width(), strip.height()));
    painter.translate(0, -strip.top());
    view.draw(painter);
    painter.restore();
  }
  return painter.end();
}

PrintModule::PrintModule(LineWriter& out, PrintHooks hooks) : ContractModule(out), hooks_(std::move(hooks)) {}

void PrintModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                               const std::string& requestId) {
  switch (method) {
    case Method::image:
      handlePrintImage(params, requestId);
      return;
  }
}

void PrintModule::handlePrintImage(const std::optional<protocol::Params>& params, const std::string& requestId) {
  RequestParams in(params);
  const auto base64 = in.text("imageBase64", {}, {.required = true, .message = "Missing imageBase64 parameter"});
  if (!in.ok()) {
    respondError(requestId, protocol::error_code::kInvalidParams, *in.error());
    return;
  }
  const std::optional<QByteArray> bytes = decodeBase64(*base64);
  QImage image;
  if (!bytes || !image.loadFromData(*bytes)) {
    respondError(requestId, protocol::error_code::kInvalidImage, kInvalidImage);
    return;
  }
  QMetaObject::invokeMethod(
      &queueContext_, [this, image = std::move(image), requestId] { showPrintDialog(image, requestId); },
      Qt::QueuedConnection);
}

void PrintModule::showPrintDialog(const QImage& image, const std::string& requestId) {
  respond(requestId, json::Json{{"success", true}});

  const std::unique_ptr<QPrinter> printer = hooks_.makePrinter();
  printer->setPageMargins(QMarginsF(kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints),
                          QPageLayout::Point);
  PrintableImageView view;
  view.setImage(image);
  // Laid out once, before the panel: paper changes made there keep these strips.
  const QPageLayout layout = printer->pageLayout();
  view.configure(layout.fullRect(QPageLayout::Point).size(), layout.margins(QPageLayout::Point));

  if (!hooks_.runPrintPanel(*printer)) return;
  // Nothing goes back to the app after the answer: a failure is only logged.
  if (!printPages(*printer, view)) log::error("print", "the printer could not be painted on");
}

}  // namespace marvokel::daemon
