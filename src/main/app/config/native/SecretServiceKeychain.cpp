// The keychain as the Secret Service (libsecret). Items are found with every
// collection searched, locked ones included, so that a locked keyring reads
// as an error instead of as a missing item; nothing is ever unlocked, and no
// call ever leads to a prompt.
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "app/config/native/Keychain.h"
#include "common/os/SharedLibrary.h"

namespace marvokel::config::native {
namespace {

// libsecret and the GIO stack under it are loaded at the first keychain
// call rather than at start, where the tray would wait for them.
#define MARVOKEL_SECRET_FUNCTIONS(X) \
  X(g_cancellable_cancel) \
  X(g_cancellable_new) \
  X(g_error_free) \
  X(g_hash_table_unref) \
  X(g_list_free_full) \
  X(g_object_unref) \
  X(secret_attributes_build) \
  X(secret_collection_for_alias_sync) \
  X(secret_collection_get_locked) \
  X(secret_item_create_sync) \
  X(secret_item_get_locked) \
  X(secret_item_get_secret) \
  X(secret_service_get_sync) \
  X(secret_service_search_sync) \
  X(secret_value_get) \
  X(secret_value_new) \
  X(secret_value_unref)

struct SecretApi {
  os::SharedLibrary library;
#define MARVOKEL_SECRET_POINTER(name) decltype(&::name) name = nullptr;
  MARVOKEL_SECRET_FUNCTIONS(MARVOKEL_SECRET_POINTER)
#undef MARVOKEL_SECRET_POINTER
};

std::expected<SecretApi, std::string> load_secret() {
  auto library = os::SharedLibrary::open("libsecret-1.so.0");
  if (!library) return std::unexpected(library.error());
  SecretApi api{.library = std::move(*library)};
  bool complete = true;
  // The GLib functions come from the libraries libsecret itself loads.
#define MARVOKEL_SECRET_BIND(name) complete = api.library.bind(api.name, #name) && complete;
  MARVOKEL_SECRET_FUNCTIONS(MARVOKEL_SECRET_BIND)
#undef MARVOKEL_SECRET_BIND
  if (!complete) return std::unexpected(std::string("libsecret-1.so.0 lacks a function the keychain needs"));
  return api;
}

const std::expected<SecretApi, std::string>& loaded_secret() {
  static const std::expected<SecretApi, std::string> api = load_secret();
  return api;
}

// Only after loaded_secret() succeeded.
const SecretApi& secret() { return *loaded_secret(); }

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    if (p) (secret().*Free)(p);
  }
};
using ServicePtr = std::unique_ptr<SecretService, Deleter<&SecretApi::g_object_unref>>;
using CollectionPtr = std::unique_ptr<SecretCollection, Deleter<&SecretApi::g_object_unref>>;
using ItemPtr = std::unique_ptr<SecretItem, Deleter<&SecretApi::g_object_unref>>;
using CancellablePtr = std::unique_ptr<GCancellable, Deleter<&SecretApi::g_object_unref>>;
using ValuePtr = std::unique_ptr<SecretValue, Deleter<&SecretApi::secret_value_unref>>;
using TablePtr = std::unique_ptr<GHashTable, Deleter<&SecretApi::g_hash_table_unref>>;
using ErrorPtr = std::unique_ptr<GError, Deleter<&SecretApi::g_error_free>>;

struct ItemList {
  GList* items = nullptr;
  ~ItemList() { secret().g_list_free_full(items, secret().g_object_unref); }
};

const SecretSchema* generic_password_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.kestrawin.marvokel.GenericPassword";
    // Items stored by other tools (secret-tool) carry another schema name.
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Without a bus address GLib would start a bus of its own (autolaunch).
bool session_bus_known() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat st {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string describe(const GError* error, std::string_view what) {
  return std::string(what) + ": " + (error != nullptr ? error->message : "no answer");
}

// Cancels the calls made with cancellable() once the time is up.
class CallDeadline {
 public:
  explicit CallDeadline(std::chrono::milliseconds timeout) : cancellable_(secret().g_cancellable_new()) {
    watcher_ = std::jthread([this, timeout](std::stop_token stop) {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, stop, timeout, [] { return false; });
      if (!stop.stop_requested()) secret().g_cancellable_cancel(cancellable_.get());
    });
  }
  ~CallDeadline() {
    watcher_.request_stop();
    watcher_.join();
  }
  GCancellable* cancellable() const { return cancellable_.get(); }

 private:
  CancellablePtr cancellable_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread watcher_;
};

class SecretServiceKeychain final : public Keychain {
 public:
  explicit SecretServiceKeychain(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  std::expected<std::optional<crypto::Bytes>, std::string> find(const std::string& service,
                                                                 const std::string& account) override {
    std::lock_guard lock(mutex_);
    if (!loaded_secret()) return std::unexpected(loaded_secret().error());
    CallDeadline deadline(timeout_);
    auto secrets = connect(deadline.cancellable());
    if (!secrets) return std::unexpected(secrets.error());

    TablePtr attributes(attributes_for(service, account));
    GError* raw_error = nullptr;
    ItemList found;
    found.items = secret().secret_service_search_sync(
        secrets->get(), generic_password_schema(), attributes.get(),
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), deadline.cancellable(),
        &raw_error);
    ErrorPtr error(raw_error);
    if (error) return std::unexpected(describe(error.get(), "searching the Secret Service failed"));

    // The first unlocked item that holds data; an empty one only when no
    // other is there.
    bool locked = false;
    std::optional<crypto::Bytes> result;
    for (GList* node = found.items; node != nullptr; node = node->next) {
      auto* item = static_cast<SecretItem*>(node->data);
      if (secret().secret_item_get_locked(item)) {
        locked = true;
        continue;
      }
      ValuePtr value(secret().secret_item_get_secret(item));
      if (!value) return std::unexpected("the Secret Service gave an item without its secret");
      gsize length = 0;
      const auto* data = reinterpret_cast<const std::uint8_t*>(secret().secret_value_get(value.get(), &length));
      result = crypto::Bytes(data, data + length);
      if (!result->empty()) return result;
    }
    if (result) return result;
    if (locked) return std::unexpected("the Secret Service item is locked");
    return std::nullopt;
  }

  std::expected<void, std::string> add(const std::string& service, const std::string& account,
                                       std::span<const std::uint8_t> data) override {
    std::lock_guard lock(mutex_);
    if (!loaded_secret()) return std::unexpected(loaded_secret().error());
    CallDeadline deadline(timeout_);
    auto secrets = connect(deadline.cancellable());
    if (!secrets) return std::unexpected(secrets.error());

    GError* raw_error = nullptr;
    CollectionPtr collection(secret().secret_collection_for_alias_sync(secrets->get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, deadline.cancellable(),
                                                              &raw_error));
    ErrorPtr error(raw_error);
    if (error) return std::unexpected(describe(error.get(), "the Secret Service has no default collection"));
    if (!collection) return std::unexpected("the Secret Service has no default collection");
    // Storing into a locked collection would ask the user to unlock it.
    if (secret().secret_collection_get_locked(collection.get())) return std::unexpected("the Secret Service collection is locked");

    TablePtr attributes(attributes_for(service, account));
    ValuePtr value(secret().secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()),
                                    "application/octet-stream"));
    ItemPtr item(secret().secret_item_create_sync(collection.get(), generic_password_schema(), attributes.get(),
                                         service.c_str(), value.get(), SECRET_ITEM_CREATE_NONE,
                                         deadline.cancellable(), &raw_error));
    error.reset(raw_error);
    if (error || !item) return std::unexpected(describe(error.get(), "adding to the Secret Service failed"));
    return {};
  }

 private:
  static GHashTable* attributes_for(const std::string& service, const std::string& account) {
    return secret().secret_attributes_build(generic_password_schema(), "service", service.c_str(), "account", account.c_str(),
                                   nullptr);
  }

  static std::expected<ServicePtr, std::string> connect(GCancellable* cancellable) {
    if (!session_bus_known()) return std::unexpected("no session bus for the Secret Service");
    GError* raw_error = nullptr;
    ServicePtr service(secret().secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &raw_error));
    ErrorPtr error(raw_error);
    if (error || !service) return std::unexpected(describe(error.get(), "the Secret Service is not available"));
    return service;
  }

  const std::chrono::milliseconds timeout_;
  std::mutex mutex_;
};

}  // namespace

std::shared_ptr<Keychain> secret_service_keychain(std::chrono::milliseconds timeout) {
  return std::make_shared<SecretServiceKeychain>(timeout);
}

}  // namespace marvokel::config::native
