#pragma once

#include <expected>
#include <string>

namespace marvokel::os {

// A system library opened at run time rather than linked, so that a program
// does not pay for loading it (and everything it depends on) before it needs
// it. Closed when dropped; the code stays mapped (a thread the library
// started may still be running at exit).
class SharedLibrary {
 public:
  // `soname` as the dynamic linker looks it up ("libcurl.so.4"); the error
  // names the library and says why it could not be loaded.
  static std::expected<SharedLibrary, std::string> open(const char* soname);

  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of an exported function or object, also one of a library
  // this one depends on; nullptr when there is none of that name.
  void* find(const char* name) const;

  // Fills `target` (a function pointer) with the function of that name;
  // false when the library has none.
  template <typename Function>
  bool bind(Function*& target, const char* name) const {
    target = reinterpret_cast<Function*>(find(name));
    return target != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace marvokel::os
