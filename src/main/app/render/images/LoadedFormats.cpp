#include "app/render/images/LoadedFormats.h"

#include <filesystem>
#include <utility>

#include "common/os/Executable.h"
#include "common/os/SharedLibrary.h"

namespace marvokel::images {
namespace {

constexpr const char* kModuleName = "marvokel-image-formats.so";

struct Module {
  os::SharedLibrary library;
  const LoadedFormatDecoders* table = nullptr;
};

// Beside the program (the build tree, and bin/ of the install tree), else in
// lib/marvokel/ of the install tree.
std::expected<Module, std::string> load_module() {
  const auto executable = os::current_executable();
  if (!executable) return std::unexpected(std::string("the program's own path cannot be read"));
  const std::filesystem::path dir = executable->parent_path();
  std::string why;
  for (const auto& path : {dir / kModuleName, dir.parent_path() / "lib" / "marvokel" / kModuleName}) {
    if (!std::filesystem::exists(path)) continue;
    auto library = os::SharedLibrary::open(path.c_str());
    if (!library) {
      why = library.error();
      continue;
    }
    LoadedFormatsEntry entry = nullptr;
    if (!library->bind(entry, kLoadedFormatsEntry)) {
      why = path.string() + " has no " + kLoadedFormatsEntry;
      continue;
    }
    return Module{std::move(*library), entry()};
  }
  return std::unexpected(why.empty() ? std::string(kModuleName) + " is not installed beside " + executable->string()
                                     : why);
}

}  // namespace

std::expected<const LoadedFormatDecoders*, std::string> loaded_format_decoders() {
  static const std::expected<Module, std::string> module = load_module();
  if (!module) return std::unexpected(module.error());
  return module->table;
}

}  // namespace marvokel::images
