#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

// What the background editor shows: a copy of the editor's background form.
namespace marvokel::wallpaper_sheet {

struct BackgroundFormView {
  std::optional<std::string> editing_id;  // none: a new background
  bool image_type = false;
  std::vector<std::string> colors;         // as typed or picked, in gradient order
  std::optional<std::size_t> selected;     // the colour whose palette is open
  double angle = 135;
  std::optional<std::string> image_url;
  QImage preview;                          // the picked image, decoded; null when none
};

}  // namespace marvokel::wallpaper_sheet
