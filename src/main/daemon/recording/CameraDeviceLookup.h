#pragma once

#include <optional>
#include <string>
#include <vector>

#include "daemon/recording/CameraSystem.h"

namespace marvokel::daemon::CameraDeviceLookup {

// The first item matching a request: by id, then by exact name, then by a
// case-sensitive containment either way round. An empty id or name counts as
// not given.
template <typename Item, typename IdOf, typename NameOf>
std::optional<Item> match(const std::optional<std::string>& id, const std::optional<std::string>& name,
                          const std::vector<Item>& items, IdOf idOf, NameOf nameOf) {
  if (id && !id->empty()) {
    for (const auto& item : items) {
      if (std::string(idOf(item)) == *id) return item;
    }
  }
  if (name && !name->empty()) {
    for (const auto& item : items) {
      if (std::string(nameOf(item)) == *name) return item;
    }
    for (const auto& item : items) {
      const std::string itemName(nameOf(item));
      if (itemName.empty()) continue;
      if (itemName.find(*name) != std::string::npos || name->find(itemName) != std::string::npos) return item;
    }
  }
  return std::nullopt;
}

// A camera matching the request, else the system's default camera, else none.
std::optional<CameraDevice> find(CameraSystem& cameras, const std::optional<std::string>& id,
                                 const std::optional<std::string>& name);

}  // namespace marvokel::daemon::CameraDeviceLookup
