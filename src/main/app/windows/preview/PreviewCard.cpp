#include "app/windows/preview/PreviewCard.h"

namespace marvokel::preview {

std::uint64_t next_card_id() {
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1);
}

PreviewCard screenshot_card(std::uint64_t id, std::filesystem::path path, bool saving, Clock::time_point now) {
  PreviewCard card;
  card.id = id;
  card.path = std::move(path);
  card.created = now;
  card.saving = saving;
  card.thumbnail_cancel = std::make_shared<ThumbnailCancel>();
  card.load_counter = 1;
  return card;
}

PreviewCard recording_card(std::uint64_t id, std::filesystem::path bundle, Clock::time_point now) {
  PreviewCard card;
  card.id = id;
  card.path = std::move(bundle);
  card.created = now;
  card.is_recording = true;
  card.saving = true;
  card.load_counter = 0;
  return card;
}

}  // namespace marvokel::preview
