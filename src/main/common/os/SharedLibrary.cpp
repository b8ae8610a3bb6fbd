#include "common/os/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace marvokel::os {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const char* soname) {
  // Local: its symbols stay out of the way of anything loaded later. No
  // delete: closing never unmaps code a library thread may still run.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* why = dlerror();
    return std::unexpected(std::string(soname) + " could not be loaded: " + (why != nullptr ? why : "unknown error"));
  }
  return SharedLibrary(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::find(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace marvokel::os
