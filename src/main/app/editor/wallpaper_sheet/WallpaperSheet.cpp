#include "app/editor/wallpaper_sheet/WallpaperSheet.h"
#include "app/ui/primitives/Switch.h"

#include <memory>

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "app/editor/wallpaper_sheet/BackgroundEditor.h"
#include "app/editor/wallpaper_sheet/BuiltinTiles.h"
#include "app/editor/wallpaper_sheet/FlowLayout.h"
#include "app/editor/wallpaper_sheet/SheetModel.h"
#include "app/editor/wallpaper_sheet/SheetPainters.h"
#include "app/editor/wallpaper_sheet/SheetWidgets.h"
#include "app/editor/wallpaper_sheet/SliderRow.h"
#include "app/ui/QtText.h"
#include "app/ui/background_controls/BackgroundControls.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Easing.h"

namespace marvokel::wallpaper_sheet {
namespace {

constexpr primitives::CubicBezier kSheetEasing{0.42f, 0, 0.58f, 1};

std::string state_key(const Thumbnail& thumbnail) {
  switch (thumbnail.state) {
    case Thumbnail::State::Loading: return "|loading";
    case Thumbnail::State::Failed: return "|failed";
    case Thumbnail::State::Ready: return "|ready|" + std::to_string(thumbnail.image.cacheKey());
  }
  return {};
}

void set_window_color(QWidget* widget, const QColor& color) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
}

void retire(QPointer<QWidget>& widget) {
  // The old part may hold the sender of the message that led to this render.
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
  widget = nullptr;
}

double slider_value(const project::WallpaperSettings& wallpaper, SliderKind kind) {
  switch (kind) {
    case SliderKind::BackgroundBlur: return wallpaper.background_blur;
    case SliderKind::Noise: return wallpaper.noise;
    case SliderKind::Padding: return wallpaper.padding;
    case SliderKind::Inset: return wallpaper.inset;
    case SliderKind::Corners: return wallpaper.corners;
    case SliderKind::Shadow: return wallpaper.shadow;
    case SliderKind::Spacing: return wallpaper.spacing;
  }
  return 0;
}

}  // namespace

WallpaperSheet::WallpaperSheet(const theme::ThemeProvider& provider, const theme::Palette& palette, SendMessage send,
                               QWidget* parent)
    : QWidget(parent), provider_(provider), palette_(palette), send_(std::move(send)) {
  setObjectName("wallpaper-sheet-slot");
  setFixedWidth(kSheetWidth);
  build();
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kAnimationMs);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double eased = primitives::cubic_bezier(kSheetEasing, value.toFloat());
    progress_ = closing_ ? 1.0 - eased : eased;
    place_panel();
  });
}

void WallpaperSheet::build() {
  panel_ = new QWidget(this);
  panel_->setObjectName("wallpaper-sheet");
  set_window_color(panel_, palette_.qcolor(theme::Palette::kPanel));
  auto* panel_layout = new QHBoxLayout(panel_);
  panel_layout->setContentsMargins(0, 0, 0, 0);
  panel_layout->setSpacing(0);
  // The border line on the side facing the canvas.
  auto* edge = new QWidget(panel_);
  edge->setFixedWidth(1);
  set_window_color(edge, palette_.qcolor(theme::Palette::kBorder));
  panel_layout->addWidget(edge);

  scroll_ = new QScrollArea(panel_);
  scroll_->setObjectName("wallpaper-sheet-scroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panel_layout->addWidget(scroll_, 1);
  auto* content = new QWidget;
  set_window_color(content, palette_.qcolor(theme::Palette::kPanel));
  auto* content_layout = new QVBoxLayout(content);
  content_layout->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
  content_layout->setSpacing(0);
  scroll_->setWidget(content);

  editor_ = new BackgroundEditor(provider_, palette_, send_, content);
  editor_->hide();
  content_layout->addWidget(editor_);

  body_ = new QWidget(content);
  body_->setObjectName("wallpaper-sheet-body");
  content_layout->addWidget(body_);
  content_layout->addStretch(1);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSectionGap);

  // Header.
  auto* header_host = new QWidget(body_);
  auto* header = new QHBoxLayout(header_host);
  header->setContentsMargins(0, 0, 0, 0);
  auto* title = styled_text("Wallpaper", 14, QFont::Medium, palette_.qcolor(theme::Palette::kText), header_host);
  title->setObjectName("wallpaper-sheet-title");
  header->addWidget(title, 1);
  auto* close = sheet_icon_button(provider_, "wallpaper-sheet-close", "x", "Close", false, header_host);
  connect(close, &QAbstractButton::clicked, this, [this] { send_(messages::close_sheet()); });
  header->addWidget(close);
  column->addWidget(header_host);
  column->addSpacing(16 - kSectionGap);

  auto* presets_holder = new QWidget(body_);
  presets_host_ = new QVBoxLayout(presets_holder);
  presets_host_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(presets_holder);
  column->addWidget(divider(palette_, body_));

  // Backgrounds: the header and grid are rebuilt; the adjustments stay.
  auto* backgrounds_holder = new QWidget(body_);
  auto* backgrounds_column = new QVBoxLayout(backgrounds_holder);
  backgrounds_column->setContentsMargins(0, 0, 0, 0);
  backgrounds_column->setSpacing(12);
  backgrounds_host_ = new QVBoxLayout;
  backgrounds_host_->setContentsMargins(0, 0, 0, 0);
  backgrounds_column->addLayout(backgrounds_host_);
  background_adjust_ = new QWidget(backgrounds_holder);
  auto* adjust = new QVBoxLayout(background_adjust_);
  adjust->setContentsMargins(0, 0, 0, 0);
  adjust->setSpacing(12);
  backgrounds_column->addWidget(background_adjust_);
  column->addWidget(backgrounds_holder);
  column->addWidget(divider(palette_, body_));

  for (std::size_t i = 0; i < kSliderRows.size(); ++i) {
    const auto& entry = kSliderRows[i];
    sliders_[i] = new SliderRow(qs(entry.id), qs(entry.caption), entry.maximum, palette_,
                                [this, kind = entry.kind](double value) { send_(messages::slider(kind, value)); });
  }
  adjust->addWidget(sliders_[0]);
  adjust->addWidget(sliders_[1]);
  auto* clear = text_button(provider_, "wallpaper-clear", "Clear background", true, true, background_adjust_);
  connect(clear, &QAbstractButton::clicked, this, [this] { send_(messages::clear_background()); });
  adjust->addWidget(clear, 0, Qt::AlignLeft);

  // Aspect ratio.
  auto* aspect_host = new QWidget(body_);
  auto* aspect_row = new QHBoxLayout(aspect_host);
  aspect_row->setContentsMargins(0, 0, 0, 0);
  aspect_row->addWidget(background_controls::section_label("Aspect Ratio", palette_, false, aspect_host), 1);
  aspect_ = new QComboBox(aspect_host);
  aspect_->setObjectName("wallpaper-aspect");
  aspect_->setFixedWidth(96);
  for (const auto& entry : kAspectRatios) aspect_->addItem(qs(entry.label), qs(entry.value));
  connect(aspect_, &QComboBox::activated, this, [this](int index) {
    send_(messages::aspect_ratio(aspect_->itemData(index).toString().toStdString()));
  });
  aspect_row->addWidget(aspect_);
  column->addWidget(aspect_host);
  column->addWidget(divider(palette_, body_));

  // Balance and the five sliders.
  auto* balance_host = new QWidget(body_);
  auto* balance_row = new QHBoxLayout(balance_host);
  balance_row->setContentsMargins(0, 0, 0, 0);
  balance_row->addWidget(background_controls::section_label("Balance", palette_, false, balance_host), 1);
  balance_ = new primitives::Switch(palette_.qcolor(theme::Palette::kAccent), palette_.qcolor(theme::Palette::kBorder),
                                    balance_host);
  balance_->setObjectName("wallpaper-balance");
  balance_->setAccessibleName("Balance");
  connect(balance_, &QAbstractButton::toggled, this, [this](bool on) { send_(messages::balance(on)); });
  balance_row->addWidget(balance_);
  column->addWidget(balance_host);
  for (std::size_t i = 2; i < sliders_.size(); ++i) column->addWidget(sliders_[i]);
  spacing_hint_ = styled_text("Drop another image to enable spacing", 12, QFont::Normal,
                              palette_.qcolor(theme::Palette::kMutedText), body_);
  spacing_hint_->setObjectName("wallpaper-spacing-hint");
  column->addWidget(spacing_hint_);
  remove_layers_ = text_button(provider_, "wallpaper-remove-layers", "Remove attached images", true, true, body_);
  connect(remove_layers_, &QAbstractButton::clicked, this, [this] { send_(messages::remove_layers()); });
  column->addWidget(remove_layers_, 0, Qt::AlignLeft);
  column->addWidget(divider(palette_, body_));

  // Window frame.
  auto* frame_host = new QWidget(body_);
  auto* frame_column = new QVBoxLayout(frame_host);
  frame_column->setContentsMargins(0, 0, 0, 0);
  frame_column->setSpacing(8);
  frame_column->addWidget(background_controls::section_label("Window Frame", palette_, true, frame_host));
  auto* frames = new FlowLayout(kTileGap);
  for (const auto& style : kFrameStyles) {
    auto* tile = new FrameTile(style, palette_.qcolor(theme::Palette::kAccent), palette_.qcolor(theme::Palette::kBorder),
                               palette_.qcolor(theme::Palette::kMutedText), palette_.qcolor(theme::Palette::kText),
                               frame_host);
    connect(tile, &QAbstractButton::clicked, this,
            [this, value = std::string(style.value)] { send_(messages::window_frame(value)); });
    frames->addWidget(tile);
    frame_tiles_.push_back(tile);
  }
  frame_column->addLayout(frames);
  column->addWidget(frame_host);
}

void WallpaperSheet::render(const WallpaperSheetInputs& inputs) {
  if (!shown_once_ || inputs.closing != closing_) {
    closing_ = inputs.closing;
    shown_once_ = true;
    animate(!closing_);
  }
  const bool editing = inputs.background_form.has_value();
  editor_->setVisible(editing);
  body_->setVisible(!editing);
  if (editing) editor_->render(*inputs.background_form, inputs.picker_busy);

  render_presets(inputs);
  render_backgrounds(inputs);

  const auto& wallpaper = inputs.wallpaper;
  background_adjust_->setVisible(wallpaper.gradient.has_value() || wallpaper.background_image.has_value());
  for (std::size_t i = 0; i < kSliderRows.size(); ++i) sliders_[i]->set_value(slider_value(wallpaper, kSliderRows[i].kind));
  sliders_.back()->set_row_enabled(inputs.layers_attached);
  spacing_hint_->setVisible(!inputs.layers_attached);
  remove_layers_->setVisible(inputs.layers_attached);

  {
    const QSignalBlocker block(aspect_);
    aspect_->setCurrentIndex(aspect_->findData(QString::fromStdString(wallpaper.aspect_ratio)));
  }
  {
    const QSignalBlocker block(balance_);
    balance_->setChecked(wallpaper.balance);
  }
  for (auto* tile : frame_tiles_) tile->set_current(tile->style().value == wallpaper.window_frame.style);
}

void WallpaperSheet::render_presets(const WallpaperSheetInputs& inputs) {
  PresetShape shape;
  shape.form_open = inputs.preset_form_open;
  for (const auto& preset : inputs.config.presets)
    shape.entries.emplace_back(preset.id, preset_label(preset, inputs.config.default_preset_id));
  shape.chosen = inputs.chosen_preset_id;
  shape.chosen_is_default = inputs.chosen_preset_id && inputs.config.default_preset_id == inputs.chosen_preset_id;
  shape.hint = polish_hint(inputs.config);

  if (!preset_shape_ || *preset_shape_ != shape) {
    preset_shape_ = shape;
    retire(presets_);
    preset_name_ = nullptr;
    preset_save_button_ = nullptr;
    preset_summary_ = nullptr;
    auto* part = new QWidget;
    presets_ = part;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QColor text = palette_.qcolor(theme::Palette::kText), muted = palette_.qcolor(theme::Palette::kMutedText);
    if (shape.form_open) {
      auto* row = new QHBoxLayout;
      row->addWidget(background_controls::section_label("Save Preset", palette_, false, part), 1);
      auto* cancel = sheet_icon_button(provider_, "wallpaper-preset-cancel", "x", "Cancel", true, part);
      connect(cancel, &QAbstractButton::clicked, this, [this] { send_(messages::cancel_preset_save()); });
      row->addWidget(cancel);
      column->addLayout(row);
      column->addWidget(styled_text("Preview:", 12, QFont::Medium, muted, part));
      preset_summary_ = styled_text("", 12, QFont::Normal, text, part);
      preset_summary_->setObjectName("wallpaper-preset-summary");
      column->addWidget(preset_summary_);
      preset_name_ = new QLineEdit(part);
      preset_name_->setObjectName("wallpaper-preset-name");
      preset_name_->setPlaceholderText("Preset name");
      column->addWidget(preset_name_);
      // The name is typed right after Save is pressed: the field takes the
      // keys, or its letters would pick tools. Once it is shown.
      QTimer::singleShot(0, preset_name_, [field = preset_name_] { field->setFocus(Qt::OtherFocusReason); });
      auto* buttons = new QHBoxLayout;
      auto* cancel_button = text_button(provider_, "wallpaper-preset-cancel-button", "Cancel", true, false, part);
      cancel_button->set_look(theme::ButtonLook::outlined);
      connect(cancel_button, &QAbstractButton::clicked, this, [this] { send_(messages::cancel_preset_save()); });
      preset_save_button_ = text_button(provider_, "wallpaper-preset-save-button", "Save", true, false, part);
      preset_save_button_->set_look(theme::ButtonLook::accent);
      preset_save_button_->setEnabled(false);
      auto save = [this] {
        const std::string name = preset_name_->text().toStdString();
        if (preset_name_savable(name)) send_(messages::save_preset(name));
      };
      connect(preset_save_button_, &QAbstractButton::clicked, this, save);
      connect(preset_name_, &QLineEdit::returnPressed, this, save);
      connect(preset_name_, &QLineEdit::textChanged, this, [this](const QString& name) {
        preset_save_button_->setEnabled(preset_name_savable(name.toStdString()));
      });
      buttons->addWidget(cancel_button, 1);
      buttons->addWidget(preset_save_button_, 1);
      column->addLayout(buttons);
    } else {
      auto* row = new QHBoxLayout;
      row->addWidget(background_controls::section_label("Presets", palette_, false, part), 1);
      auto* open = primitives::icon_text_button(provider_, "wallpaper-preset-save", "save", kSheetIconSize, "Save", 4,
                                                part);
      open->set_style_name("compact");
      open->set_style_name("muted");
      connect(open, &QAbstractButton::clicked, this, [this] { send_(messages::open_preset_save()); });
      row->addWidget(open);
      column->addLayout(row);
      if (shape.entries.empty()) {
        auto* none = styled_text("No presets saved yet. Use the Save button to create one.", 12, QFont::Normal, muted,
                                 part);
        none->setObjectName("wallpaper-preset-empty");
        column->addWidget(none);
      } else {
        auto* list_row = new QHBoxLayout;
        auto* list = new QComboBox(part);
        list->setObjectName("wallpaper-preset");
        list->setAccessibleName("Preset");
        for (const auto& [id, label] : shape.entries) list->addItem(QString::fromStdString(label), QString::fromStdString(id));
        list->setCurrentIndex(shape.chosen ? list->findData(QString::fromStdString(*shape.chosen)) : -1);
        connect(list, &QComboBox::activated, this, [this, list](int index) {
          send_(messages::apply_preset(list->itemData(index).toString().toStdString()));
        });
        list_row->addWidget(list, 1);
        if (shape.chosen) {
          auto* star = sheet_icon_button(provider_, "wallpaper-preset-star", "star",
                                         shape.chosen_is_default ? "Stop using this preset for Polish"
                                                                 : "Use this preset for Polish",
                                         false, part);
          // On the icon itself: the button sets its own text colour again
          // whenever the pointer enters or leaves it.
          auto* star_icon = star->findChild<icon::Icon*>();
          if (shape.chosen_is_default && star_icon) {
            QPalette colors = star_icon->palette();
            colors.setColor(QPalette::WindowText, palette_.qcolor(theme::Palette::kAccent));
            star_icon->setPalette(colors);
          }
          connect(star, &QAbstractButton::clicked, this, [this] { send_(messages::toggle_default_preset()); });
          list_row->addWidget(star);
          auto* remove = sheet_icon_button(provider_, "wallpaper-preset-delete", "trash-2", "Delete preset", true, part);
          connect(remove, &QAbstractButton::clicked, this, [this] { send_(messages::delete_preset()); });
          list_row->addWidget(remove);
        }
        column->addLayout(list_row);
        auto* hint = styled_text(QString::fromStdString(shape.hint), 12, QFont::Normal, muted, part);
        hint->setObjectName("wallpaper-preset-hint");
        column->addWidget(hint);
      }
    }
    presets_host_->addWidget(part);
  }
  if (preset_summary_)
    preset_summary_->setText(QString::fromStdString(
        preset_summary(inputs.wallpaper.padding, inputs.wallpaper.corners, inputs.wallpaper.shadow)));
}

void WallpaperSheet::render_backgrounds(const WallpaperSheetInputs& inputs) {
  const auto& wallpaper = inputs.wallpaper;
  BackgroundShape shape;
  for (const auto& entry : inputs.config.custom_backgrounds) {
    std::string key = entry.id;
    if (const auto* image = std::get_if<config::ImageBackgroundData>(&entry.data)) {
      const auto found = inputs.thumbnails.find(image->image_url);
      key += found == inputs.thumbnails.end() ? "|loading" : state_key(found->second);
      key += "|" + image->image_url;
    } else {
      const auto& gradient = std::get<config::GradientOption>(entry.data);
      key += "|gradient|" + std::to_string(gradient.angle);
      for (const auto& c : gradient.colors) key += "|" + c;
    }
    shape.custom.push_back(std::move(key));
  }
  shape.desktop = inputs.desktop;
  shape.desktop_key = inputs.desktop_image.cacheKey();
  shape.desktop_current = desktop_is_current(wallpaper, inputs.config, inputs.desktop_url);
  if (wallpaper.gradient) shape.gradient_id = wallpaper.gradient->id;
  shape.current_custom = current_custom_background(wallpaper, inputs.config);
  if (background_shape_ && *background_shape_ == shape) return;
  background_shape_ = shape;
  retire(backgrounds_);

  auto* part = new QWidget;
  backgrounds_ = part;
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->addWidget(background_controls::section_label("Backgrounds", palette_, true, part), 1);
  if (shape.current_custom) {
    const std::string id = inputs.config.custom_backgrounds[*shape.current_custom].id;
    auto* edit = sheet_icon_button(provider_, "wallpaper-custom-edit", "pencil", "Edit", true, part);
    connect(edit, &QAbstractButton::clicked, this, [this, id] { send_(messages::open_background_editor(id)); });
    header->addWidget(edit);
    auto* remove = sheet_icon_button(provider_, "wallpaper-custom-delete", "trash-2", "Delete", true, part);
    connect(remove, &QAbstractButton::clicked, this, [this, id] { send_(messages::delete_custom_background(id)); });
    header->addWidget(remove);
  }
  auto* add = sheet_icon_button(provider_, "wallpaper-add-background", "plus", "Add Background", true, part);
  connect(add, &QAbstractButton::clicked, this, [this] { send_(messages::open_background_editor(std::nullopt)); });
  header->addWidget(add);
  column->addLayout(header);

  auto* grid_host = new QWidget(part);
  grid_host->setObjectName("wallpaper-backgrounds");
  auto* grid = new FlowLayout(kTileGap, grid_host);

  // The desktop wallpaper.
  if (inputs.desktop == DesktopLookup::Failed) {
    auto* tile = new background_controls::Placeholder(palette_, icon::icon_element("monitor", 16), grid_host);
    tile->setObjectName("wallpaper-desktop");
    tile->setFixedSize(kTileSize, kTileSize);
    with_tooltip(tile, "Unable to access desktop wallpaper");
    grid->addWidget(tile);
  } else if (inputs.desktop == DesktopLookup::Pending) {
    grid->addWidget(background_controls::loading_tile("wallpaper-desktop", kTileSize, palette_, grid_host));
  } else {
    auto* picture = new FillPreview(background_controls::kTileCornerRadius);
    picture->set_image(inputs.desktop_image);
    auto* tile = background_controls::tile(
        {"wallpaper-desktop", kTileSize, shape.desktop_current, {}, picture,
         [this] { send_(messages::use_desktop_wallpaper()); }},
        palette_, grid_host);
    with_tooltip(tile, shape.desktop_current ? "Desktop Wallpaper (active)" : "Use Desktop Wallpaper");
    grid->addWidget(tile);
  }

  add_builtin_tiles(*grid, grid_host, wallpaper, palette_, send_);

  for (std::size_t i = 0; i < inputs.config.custom_backgrounds.size(); ++i) {
    const auto& entry = inputs.config.custom_backgrounds[i];
    const bool current = is_current_custom(entry, wallpaper);
    auto select = [this, id = entry.id] { send_(messages::select_custom_background(id)); };
    if (const auto* image = std::get_if<config::ImageBackgroundData>(&entry.data)) {
      const QString id = QString("custom-image-%1").arg(i);
      const auto found = inputs.thumbnails.find(image->image_url);
      if (found == inputs.thumbnails.end() || found->second.state == Thumbnail::State::Loading) {
        auto* tile = background_controls::loading_tile(id, kTileSize, palette_, grid_host);
        connect(tile, &QAbstractButton::clicked, this, select);
        grid->addWidget(tile);
        continue;
      }
      QWidget* content = nullptr;
      if (found->second.state == Thumbnail::State::Ready) {
        auto* picture = new FillPreview(background_controls::kTileCornerRadius);
        picture->set_image(found->second.image);
        content = picture;
      } else {
        content = background_controls::placeholder(palette_, icon::icon_element("image", 16));
      }
      auto* tile = background_controls::tile({id, kTileSize, current, {}, content, select}, palette_, grid_host);
      if (found->second.state == Thumbnail::State::Failed) with_tooltip(tile, "This image could not be read");
      grid->addWidget(tile);
    } else {
      const auto& gradient = std::get<config::GradientOption>(entry.data);
      auto* picture = new FillPreview(background_controls::kTileCornerRadius);
      picture->set_gradient(gradient.colors, gradient.angle);
      grid->addWidget(background_controls::tile({QString("custom-%1").arg(i), kTileSize, current, {}, picture, select},
                                                palette_, grid_host));
    }
  }
  column->addWidget(grid_host);
  backgrounds_host_->addWidget(part);
}

void WallpaperSheet::replace(const WallpaperSheet& old) {
  shown_once_ = true;
  closing_ = old.closing_;
  animate(!closing_);
  animation_->setCurrentTime(old.animation_->state() == QAbstractAnimation::Running ? old.animation_->currentTime()
                                                                                    : animation_->duration());
  // The new body has no height until it is laid out: the offset is taken
  // once the range reaches it.
  if (const int offset = old.scroll_->verticalScrollBar()->value(); offset > 0) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(bar, &QScrollBar::rangeChanged, this, [bar, offset, connection](int, int maximum) {
      bar->setValue(offset);
      if (maximum >= offset) QObject::disconnect(*connection);
    });
  }
}

QString WallpaperSheet::preset_name() const { return preset_name_ ? preset_name_->text() : QString(); }

void WallpaperSheet::resizeEvent(QResizeEvent*) { place_panel(); }

void WallpaperSheet::place_panel() {
  // Slides in from the slot's outer edge: fully out at 0, in place at 1.
  panel_->setGeometry(int(std::lround(kSheetWidth * (1.0 - progress_))), 0, kSheetWidth, height());
}

void WallpaperSheet::animate(bool entering) {
  animation_->stop();
  progress_ = entering ? 0.0 : 1.0;
  place_panel();
  animation_->start();
}

}  // namespace marvokel::wallpaper_sheet
