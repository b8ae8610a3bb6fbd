#include "daemon/recording/control/RecordingControlModule.h"

#include <limits>

#include <QTextBoundaryFinder>

#include "common/protocol/ErrorCodes.h"
#include "daemon/core/RequestParams.h"

namespace marvokel::daemon {
namespace {

// User-perceived characters, up to one past the limit.
int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0 && count <= kTooltipTextMaximum) ++count;
  return count;
}

}  // namespace

std::variant<TooltipRequest, std::string> parseTooltipRequest(const std::optional<protocol::Params>& params) {
  RequestParams in(params);
  const auto ownerField = RequestParams::fixed("Tooltip owner and sequence are required", true);
  // Both go through the integer accessor, which cuts a fraction off.
  const auto ownerId = in.integer("ownerId", {1, std::numeric_limits<std::uint32_t>::max(), true}, ownerField);
  const auto sequence = in.integer("sequence", {1, std::numeric_limits<std::int64_t>::max(), true}, ownerField);
  auto text = in.text("text", {}, RequestParams::fixed("Invalid tooltip text"));
  if (text && (text->empty() || graphemeCount(QString::fromStdString(*text)) > kTooltipTextMaximum)) {
    in.refuse("Invalid tooltip text");
  }
  const auto dark = in.flag("dark", RequestParams::fixed("Tooltip appearance is required", true));
  const auto frame = in.object("ownerFrame");
  std::optional<UpRect> ownerFrame;
  if (frame) {
    RequestParams members(*frame, "ownerFrame.");
    const RequestParams::Numbers any{};
    const RequestParams::Numbers extent{.low = 0, .aboveLow = true};
    const auto x = members.number("x", any, {.required = true});
    const auto y = members.number("y", any, {.required = true});
    const auto width = members.number("width", extent, {.required = true});
    const auto height = members.number("height", extent, {.required = true});
    if (!members.ok()) in.refuse(*members.error());
    if (members.ok()) ownerFrame = UpRect{*x, *y, *width, *height};
  }
  if (!in.ok()) return *in.error();
  return TooltipRequest{static_cast<std::uint32_t>(*ownerId), static_cast<std::uint64_t>(*sequence), std::move(text),
                        *dark, ownerFrame};
}

RecordingControlModule::RecordingControlModule(LineWriter& out, std::shared_ptr<IOSDeviceSource> devices,
                                               std::shared_ptr<ProtectedTooltip> tooltip)
    : ContractModule(out), devices_(std::move(devices)), tooltip_(std::move(tooltip)) {}

ProtectedTooltip& RecordingControlModule::tooltip() {
  if (!tooltip_) tooltip_ = std::make_shared<ProtectedTooltip>();
  return *tooltip_;
}

void RecordingControlModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                          const std::string& requestId) {
  switch (method) {
    case Method::setTooltip:
      handleSetTooltip(params, requestId);
      return;
    case Method::listIosDevices:
      handleListIOSDevices(requestId);
      return;
  }
}

void RecordingControlModule::handleSetTooltip(const std::optional<protocol::Params>& params,
                                              const std::string& requestId) {
  auto parsed = parseTooltipRequest(params);
  if (const auto* message = std::get_if<std::string>(&parsed)) {
    respondError(requestId, protocol::error_code::kInvalidParams, *message);
    return;
  }
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, request = std::get<TooltipRequest>(std::move(parsed)), requestId] {
        ProtectedTooltip& t = tooltip();
        if (!t.accept(request.sequence, request.ownerId, request.text)) {
          respond(requestId, json::Json{{"visible", false}});
          return;
        }
        const auto owner = std::make_shared<TooltipOwner>(request.ownerId, request.ownerFrame);
        t.show(request.sequence, request.ownerId, *request.text, request.dark, point_,
               [owner] { return std::optional(owner->frame().value_or(UpRect::null())); },
               [this, requestId](bool visible, std::optional<std::string> failure) {
                 if (failure) {
                   respondError(requestId, protocol::error_code::kCaptureError, *failure);
                 } else {
                   respond(requestId, json::Json{{"visible", visible}});
                 }
               });
      },
      Qt::QueuedConnection);
}

void RecordingControlModule::handleListIOSDevices(const std::string& requestId) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, requestId] {
        json::Json list = json::Json::array();
        for (const auto& device : iosDevices(devices_->devices())) {
          list.push_back({{"id", device.id}, {"label", device.label}});
        }
        respond(requestId, json::Json{{"devices", list}});
      },
      Qt::QueuedConnection);
}

}  // namespace marvokel::daemon
