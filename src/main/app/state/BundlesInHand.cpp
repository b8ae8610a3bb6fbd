#include "app/state/BundlesInHand.h"

#include <algorithm>
#include <utility>

namespace marvokel::state {

BundlesInHand::Hold::Hold(std::shared_ptr<BundlesInHand> owner, std::filesystem::path bundle)
    : owner_(std::move(owner)), bundle_(std::move(bundle)) {
  const std::scoped_lock lock(owner_->mutex_);
  owner_->held_.push_back(bundle_);
}

BundlesInHand::Hold::~Hold() {
  const std::scoped_lock lock(owner_->mutex_);
  auto& held = owner_->held_;
  if (const auto it = std::ranges::find(held, bundle_); it != held.end()) held.erase(it);
}

std::shared_ptr<const BundlesInHand::Hold> BundlesInHand::hold(std::filesystem::path bundle) {
  return std::make_shared<const Hold>(shared_from_this(), std::move(bundle));
}

std::vector<std::filesystem::path> BundlesInHand::held() const {
  const std::scoped_lock lock(mutex_);
  return held_;
}

}  // namespace marvokel::state
