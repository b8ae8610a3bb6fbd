#include "daemon/RecordingControlModule.h"

#include <cmath>
#include <limits>

#include <QTextBoundaryFinder>

#include "daemon/ParamLookup.h"

namespace marvokel::daemon {
namespace {

// User-perceived characters, up to one past the limit.
int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0 && count <= kTooltipTextMaximum) ++count;
  return count;
}

// An integer or a finite floating number.
std::optional<double> tooltipCoordinate(const protocol::AnyCodable& value) {
  const auto& json = value.value();
  if (!json.is_number()) return std::nullopt;
  const double number = json.get<double>();
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

}  // namespace

std::optional<UpRect> tooltipOwnerFrame(const std::optional<protocol::AnyCodable>& value) {
  if (!value) return std::nullopt;
  const auto object = value->dict();
  if (!object) return std::nullopt;
  double numbers[4];
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const auto found = object->find(names[i]);
    if (found == object->end()) return std::nullopt;
    const auto number = tooltipCoordinate(found->second);
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
  return UpRect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::variant<TooltipRequest, std::string> parseTooltipRequest(const std::optional<protocol::Params>& params) {
  TooltipRequest request;
  const auto owner = param(params, "ownerId");
  const auto sequence = param(params, "sequence");
  const std::int64_t ownerId = owner ? owner->intValue().value_or(0) : 0;
  const std::int64_t sequenceValue = sequence ? sequence->intValue().value_or(0) : 0;
  if (ownerId < 1 || ownerId > std::numeric_limits<std::uint32_t>::max() || sequenceValue <= 0) {
    return std::string("Tooltip owner and sequence are required");
  }
  request.ownerId = static_cast<std::uint32_t>(ownerId);
  request.sequence = static_cast<std::uint64_t>(sequenceValue);

  if (const auto text = param(params, "text"); text && !text->isNull()) {
    const auto string = text->string();
    if (!string || string->empty() || graphemeCount(QString::fromStdString(*string)) > kTooltipTextMaximum) {
      return std::string("Invalid tooltip text");
    }
    request.text = *string;
  }

  const auto dark = param(params, "dark");
  const auto darkValue = dark ? dark->boolValue() : std::nullopt;
  if (!darkValue) return std::string("Tooltip appearance is required");
  request.dark = *darkValue;
  request.ownerFrame = tooltipOwnerFrame(param(params, "ownerFrame"));
  return request;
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
    respondError(requestId, "INVALID_PARAMS", *message);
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
                   respondError(requestId, "CAPTURE_ERROR", *failure);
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
