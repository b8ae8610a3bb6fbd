#pragma once

#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/editor/wallpaper_sheet/BackgroundFormView.h"
#include "app/editor/wallpaper_sheet/SheetMessages.h"
#include "app/theme/Palette.h"

class QLineEdit;
class QSlider;
class QLabel;
class QVBoxLayout;

namespace marvokel::theme {
class ThemeProvider;
}

namespace marvokel::primitives {
class KitButton;
}

namespace marvokel::wallpaper_sheet {

class FillPreview;

// The background editor form ("New Background" / "Edit Background"), shown
// in place of the sheet's body while the editor keeps a background form.
// It changes nothing itself: each control sends one message. render()
// keeps the widgets the user is working with (a hex field being typed in,
// the angle slider being dragged) and rebuilds a part only when its shape
// changed. UI thread.
class BackgroundEditor : public QWidget {
  Q_OBJECT

 public:
  BackgroundEditor(const theme::ThemeProvider& provider, const theme::Palette& palette, SendMessage send,
                   QWidget* parent = nullptr);

  void render(const BackgroundFormView& form, bool picker_busy);

 private:
  // What decides the form's widgets; a change rebuilds them.
  struct Shape {
    bool editing = false;
    bool image_type = false;
    std::size_t colors = 0;
    std::optional<std::size_t> selected;
    bool has_image_url = false;
    bool operator==(const Shape&) const = default;
  };

  void rebuild(const BackgroundFormView& form);
  void fill(const BackgroundFormView& form, bool picker_busy);
  QWidget* build_gradient_part(const BackgroundFormView& form);
  QWidget* build_image_part(const BackgroundFormView& form);

  const theme::ThemeProvider& provider_;
  theme::Palette palette_;
  SendMessage send_;
  std::optional<Shape> shape_;
  QVBoxLayout* column_;
  QPointer<QWidget> body_;
  FillPreview* preview_ = nullptr;
  FillPreview* pick_preview_ = nullptr;
  std::vector<QLineEdit*> hex_fields_;
  std::vector<QWidget*> swatches_;
  std::vector<QWidget*> palette_swatches_;
  QSlider* angle_ = nullptr;
  QLabel* angle_value_ = nullptr;
  primitives::KitButton* save_ = nullptr;
};

}  // namespace marvokel::wallpaper_sheet
