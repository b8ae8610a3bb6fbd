#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/config/native/Keychain.h"

namespace marvokel::config::test {

// An in-memory keychain that counts its calls; `error`, when set, makes every
// call fail as a locked or missing store would.
class FakeKeychain final : public native::Keychain {
 public:
  using Key = std::pair<std::string, std::string>;

  std::expected<std::optional<crypto::Bytes>, std::string> find(const std::string& service,
                                                                 const std::string& account) override {
    std::lock_guard lock(mutex_);
    ++finds_;
    if (error_) return std::unexpected(*error_);
    auto it = items_.find({service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second;
  }

  std::expected<void, std::string> add(const std::string& service, const std::string& account,
                                       std::span<const std::uint8_t> data) override {
    std::lock_guard lock(mutex_);
    ++adds_;
    if (error_) return std::unexpected(*error_);
    if (!items_.emplace(Key{service, account}, crypto::Bytes(data.begin(), data.end())).second)
      return std::unexpected("an item exists already");
    return {};
  }

  void put(const std::string& service, const std::string& account, std::string_view data) {
    std::lock_guard lock(mutex_);
    items_[{service, account}] = crypto::Bytes(data.begin(), data.end());
  }
  std::optional<crypto::Bytes> item(const std::string& service, const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find({service, account});
    return it == items_.end() ? std::nullopt : std::optional(it->second);
  }
  void fail_with(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
  }
  int finds() const {
    std::lock_guard lock(mutex_);
    return finds_;
  }
  int adds() const {
    std::lock_guard lock(mutex_);
    return adds_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<Key, crypto::Bytes> items_;
  std::optional<std::string> error_;
  int finds_ = 0;
  int adds_ = 0;
};

}  // namespace marvokel::config::test
