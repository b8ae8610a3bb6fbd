#include "app/editor/wallpaper_sheet/BackgroundEditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/editor/wallpaper_sheet/SheetPainters.h"
#include "app/editor/wallpaper_sheet/SheetTables.h"
#include "app/editor/wallpaper_sheet/SheetWidgets.h"
#include "app/ui/QtText.h"
#include "app/ui/background_controls/BackgroundControls.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"

namespace marvokel::wallpaper_sheet {
namespace {

constexpr int kPaletteColumns = 8;

// The image pick zone: a bordered, rounded area that is one button.
class PickZone : public QAbstractButton {
 public:
  PickZone(QColor border, QWidget* parent) : QAbstractButton(parent), border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  QColor border_;
};

}  // namespace

BackgroundEditor::BackgroundEditor(const theme::ThemeProvider& provider, const theme::Palette& palette,
                                   SendMessage send, QWidget* parent)
    : QWidget(parent), provider_(provider), palette_(palette), send_(std::move(send)) {
  setObjectName("wallpaper-editor");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

void BackgroundEditor::render(const BackgroundFormView& form, bool picker_busy) {
  const Shape shape{form.editing_id.has_value(), form.image_type, form.colors.size(), form.selected,
                    form.image_url.has_value()};
  if (!shape_ || *shape_ != shape) {
    shape_ = shape;
    rebuild(form);
  }
  fill(form, picker_busy);
}

void BackgroundEditor::rebuild(const BackgroundFormView& form) {
  // The old widgets may be the sender of the message that led here.
  if (body_) {
    body_->hide();
    body_->deleteLater();
  }
  hex_fields_.clear();
  swatches_.clear();
  palette_swatches_.clear();
  preview_ = pick_preview_ = nullptr;
  angle_ = nullptr;
  angle_value_ = nullptr;

  auto* body = new QWidget(this);
  body_ = body;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  // Header.
  auto* header = new QHBoxLayout;
  auto* title = styled_text(form.editing_id ? "Edit Background" : "New Background", 14, QFont::Medium,
                            palette_.qcolor(theme::Palette::kText), body);
  title->setObjectName("wallpaper-editor-title");
  header->addWidget(title, 1);
  auto* close = sheet_icon_button(provider_, "wallpaper-editor-close", "x", "Close", false, body);
  connect(close, &QAbstractButton::clicked, this, [this] { send_(messages::close_background_editor()); });
  header->addWidget(close);
  column->addLayout(header);

  // Preview.
  preview_ = new FillPreview(8, body);
  preview_->setObjectName("wallpaper-editor-preview");
  preview_->setFixedHeight(64);
  column->addWidget(preview_);

  // Type tabs.
  auto* type_group = new QVBoxLayout;
  type_group->setSpacing(8);
  type_group->addWidget(background_controls::section_label("Type", palette_, false, body));
  auto* tabs = new QHBoxLayout;
  tabs->setSpacing(8);
  for (const auto& [label, value] : {std::pair{"Gradient", "gradient"}, std::pair{"Image", "image"}}) {
    const bool current = (std::string_view(value) == "image") == form.image_type;
    auto* tab = text_button(provider_, QString("wallpaper-editor-tab-%1").arg(label), label, true, !current, body);
    tab->set_look(current ? theme::ButtonLook::accent : theme::ButtonLook::outlined);
    tab->setFocusPolicy(Qt::StrongFocus);
    tab->setCheckable(true);
    tab->setChecked(current);
    connect(tab, &QAbstractButton::clicked, this, [this, value = std::string(value)] {
      send_(messages::background_type(value));
    });
    tabs->addWidget(tab, 1);
  }
  type_group->addLayout(tabs);
  column->addLayout(type_group);

  column->addWidget(form.image_type ? build_image_part(form) : build_gradient_part(form));

  // Footer.
  auto* footer = new QHBoxLayout;
  footer->setSpacing(8);
  auto* cancel = text_button(provider_, "wallpaper-editor-cancel", "Cancel", true, false, body);
  cancel->set_look(theme::ButtonLook::outlined);
  connect(cancel, &QAbstractButton::clicked, this, [this] { send_(messages::close_background_editor()); });
  save_ = text_button(provider_, "wallpaper-editor-save", form.editing_id ? "Update" : "Save", true, false, body);
  save_->set_look(theme::ButtonLook::accent);
  connect(save_, &QAbstractButton::clicked, this, [this] { send_(messages::save_background()); });
  footer->addWidget(cancel, 1);
  footer->addWidget(save_, 1);
  column->addLayout(footer);
  column->addStretch(1);

  column_->addWidget(body);
}

QWidget* BackgroundEditor::build_gradient_part(const BackgroundFormView& form) {
  auto* part = new QWidget(body_);
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* colors_row = new QHBoxLayout;
  colors_row->addWidget(background_controls::section_label("Colors", palette_, false, part), 1);
  if (form.colors.size() < std::size_t(kMaxGradientColors)) {
    auto* add = primitives::icon_text_button(provider_, "wallpaper-editor-add-color", "plus", kSheetIconSize, "Add", 4,
                                             part);
    add->set_style_name("compact");
    add->set_style_name("muted");
    with_tooltip(add, "Add gradient color");
    connect(add, &QAbstractButton::clicked, this, [this] { send_(messages::add_gradient_color()); });
    colors_row->addWidget(add);
  }
  column->addLayout(colors_row);

  const QColor accent = palette_.qcolor(theme::Palette::kAccent);
  for (std::size_t i = 0; i < form.colors.size(); ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* swatch = new SwatchButton(QString("wallpaper-editor-swatch-%1").arg(i), 32, accent, part);
    with_tooltip(swatch, QString("Edit gradient color %1").arg(i + 1));
    connect(swatch, &QAbstractButton::clicked, this, [this, i] { send_(messages::select_gradient_color(i)); });
    swatches_.push_back(swatch);
    row->addWidget(swatch);
    auto* hex = new QLineEdit(part);
    hex->setObjectName(QString("wallpaper-editor-hex-%1").arg(i));
    connect(hex, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { send_(messages::gradient_color_text(text.toStdString(), i)); });
    hex_fields_.push_back(hex);
    row->addWidget(hex, 1);
    if (form.colors.size() > std::size_t(kMinGradientColors)) {
      auto* remove = sheet_icon_button(provider_, QString("wallpaper-editor-remove-%1").arg(i), "trash-2",
                                       "Remove color", true, part);
      connect(remove, &QAbstractButton::clicked, this, [this, i] { send_(messages::remove_gradient_color(i)); });
      row->addWidget(remove);
    }
    column->addLayout(row);
  }

  if (form.selected) {
    auto* grid_holder = new QWidget(part);
    grid_holder->setObjectName("wallpaper-editor-palette");
    auto* grid = new QGridLayout(grid_holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (std::size_t i = 0; i < kEditorPalette.size(); ++i) {
      const std::string hex(kEditorPalette[i]);
      auto* swatch = new SwatchButton(QString("wallpaper-editor-palette-%1").arg(qs(hex)), 24, accent, grid_holder);
      swatch->set_fill(css_qcolor(hex));
      connect(swatch, &QAbstractButton::clicked, this, [this, hex] { send_(messages::pick_palette_color(hex)); });
      palette_swatches_.push_back(swatch);
      grid->addWidget(swatch, int(i) / kPaletteColumns, int(i) % kPaletteColumns);
    }
    column->addWidget(grid_holder);
  }

  auto* angle_row = new QHBoxLayout;
  angle_row->addWidget(background_controls::section_label("Angle", palette_, false, part), 1);
  angle_value_ = styled_text("", 12, QFont::Medium, palette_.qcolor(theme::Palette::kText), part);
  angle_value_->setObjectName("wallpaper-editor-angle-value");
  angle_value_->setWordWrap(false);
  angle_row->addWidget(angle_value_);
  column->addLayout(angle_row);
  angle_ = new QSlider(Qt::Horizontal, part);
  angle_->setObjectName("wallpaper-editor-angle");
  angle_->setRange(0, 360);
  connect(angle_, &QSlider::valueChanged, this, [this](int value) { send_(messages::gradient_angle(value)); });
  column->addWidget(angle_);
  return part;
}

QWidget* BackgroundEditor::build_image_part(const BackgroundFormView& form) {
  auto* part = new QWidget(body_);
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* zone = new PickZone(palette_.qcolor(theme::Palette::kBorder), part);
  zone->setObjectName("wallpaper-editor-pick-image");
  zone->setFixedHeight(96);
  zone->setCursor(Qt::PointingHandCursor);
  zone->setAccessibleName("Click to select image");
  auto* zone_layout = new QVBoxLayout(zone);
  zone_layout->setContentsMargins(0, 0, 0, 0);
  zone_layout->setSpacing(8);
  if (!form.preview.isNull()) {
    pick_preview_ = new FillPreview(6, zone);
    pick_preview_->setObjectName("wallpaper-editor-pick-preview");
    pick_preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    zone_layout->addWidget(pick_preview_);
  } else {
    zone_layout->addStretch(1);
    auto* icon = icon::icon_element("upload", 16, zone);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    zone_layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* hint = styled_text("Click to select image", 12, QFont::Normal, palette_.qcolor(theme::Palette::kMutedText),
                             zone);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->setAlignment(Qt::AlignHCenter);
    zone_layout->addWidget(hint);
    zone_layout->addStretch(1);
  }
  connect(zone, &QAbstractButton::clicked, this, [this] { send_(messages::pick_background_image()); });
  column->addWidget(zone);

  if (form.image_url) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(icon::icon_element("image", 14, part));
    row->addWidget(styled_text("Image selected", 12, QFont::Normal, palette_.qcolor(theme::Palette::kText), part), 1);
    auto* change = text_button(provider_, "wallpaper-editor-change-image", "Change", true, false, part);
    connect(change, &QAbstractButton::clicked, this, [this] { send_(messages::pick_background_image()); });
    row->addWidget(change);
    column->addLayout(row);
  }
  column->addWidget(styled_text("Supports PNG, JPEG, and GIF", 12, QFont::Normal,
                                palette_.qcolor(theme::Palette::kMutedText), part));
  return part;
}

void BackgroundEditor::fill(const BackgroundFormView& form, bool picker_busy) {
  if (preview_) {
    if (form.image_type) preview_->set_image(form.preview);
    else preview_->set_gradient(form.colors, form.angle);
  }
  for (std::size_t i = 0; i < swatches_.size() && i < form.colors.size(); ++i) {
    auto* swatch = static_cast<SwatchButton*>(swatches_[i]);
    swatch->set_fill(css_qcolor(form.colors[i]));
    swatch->set_highlighted(form.selected == i);
    // The field being typed in keeps its text and cursor.
    const QString text = QString::fromStdString(form.colors[i]);
    if (hex_fields_[i]->text() != text) hex_fields_[i]->setText(text);
  }
  const std::string* selected_text =
      form.selected && *form.selected < form.colors.size() ? &form.colors[*form.selected] : nullptr;
  for (std::size_t i = 0; i < palette_swatches_.size(); ++i)
    static_cast<SwatchButton*>(palette_swatches_[i])
        ->set_highlighted(selected_text && *selected_text == kEditorPalette[i]);
  if (angle_) {
    const QSignalBlocker block(angle_);
    angle_->setValue(int(rounded(form.angle)));
    angle_value_->setText(QString("%1°").arg(rounded(form.angle)));
  }
  if (pick_preview_) pick_preview_->set_image(form.preview);
  if (save_) save_->setEnabled(!picker_busy && !(form.image_type && !form.image_url));
}

}  // namespace marvokel::wallpaper_sheet
