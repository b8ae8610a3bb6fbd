#include "app/intents/SettingsPage.h"

namespace marvokel::settings_page {

std::array<SettingsPage, 9> available_pages() {
  std::array<SettingsPage, 9> pages{};
  for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = static_cast<SettingsPage>(i);
  return pages;
}

std::string_view page_id(SettingsPage page) { return kPageIds.at(static_cast<std::size_t>(page)); }

SettingsPage page_for(std::optional<std::string_view> id) {
  if (!id) return SettingsPage::General;
  for (SettingsPage page : available_pages())
    if (page_id(page) == *id) return page;
  return SettingsPage::General;
}

}  // namespace marvokel::settings_page
