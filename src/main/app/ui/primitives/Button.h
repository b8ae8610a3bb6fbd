#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QAbstractButton>

#include "app/theme/KitTheme.h"

class QHBoxLayout;

namespace marvokel::theme {
class ThemeProvider;
}

namespace marvokel::primitives {

// The kit's button: a rounded box painted from the installed theme (the
// named button style over the look's colours), holding any content in a
// centred row. Reads the provider at every paint, so a new theme shows at
// the next repaint. The provider must outlive the button.
class KitButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit KitButton(const theme::ThemeProvider& provider, QWidget* parent = nullptr);

  void set_style_name(std::string name);
  const std::string& style_name() const { return style_name_; }
  void set_look(theme::ButtonLook look);
  theme::ButtonLook look() const;
  QHBoxLayout* content() const;

  // The colours the button paints now (hover and press included).
  QColor current_background() const;
  QColor current_text() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  theme::ButtonStyle style() const;
  void refresh_text_color();

  const theme::ThemeProvider& provider_;
  std::string style_name_;
  std::optional<theme::ButtonLook> look_;
  bool hovered_ = false;
};

// A button record with only its element id set.
KitButton* button_from_id(const theme::ThemeProvider& provider, const QString& id, QWidget* parent = nullptr);
KitButton* button_from_str(const theme::ThemeProvider& provider, std::string_view id, QWidget* parent = nullptr);

// Replaces the element id.
void with_string_style(QWidget* widget, const QString& id);
// The id of a child element: the parent's id and a name.
QString child_id(const QString& parent_id, std::string_view name);
void with_child_id(QWidget* widget, const QString& parent_id, std::string_view name);

inline constexpr int kIconButtonSize = 28, kSmallIconButtonSize = 24;

// A 28 x 28 button with the named icon (16 or 14); the small one is 24 x 24
// with icon 14. The muted ones take the "muted" button style.
KitButton* icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                       int icon_size = 16, QWidget* parent = nullptr);
KitButton* small_icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                             QWidget* parent = nullptr);
KitButton* muted_icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                             int icon_size = 16, QWidget* parent = nullptr);
KitButton* muted_small_icon_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                                   QWidget* parent = nullptr);
// Any element in a button, the content never shrinking.
KitButton* element_button(const theme::ThemeProvider& provider, const QString& id, QWidget* content,
                          QWidget* parent = nullptr);
// The icon followed by a label, `gap` apart.
KitButton* icon_text_button(const theme::ThemeProvider& provider, const QString& id, std::string_view icon_name,
                            int icon_size, const QString& label, int gap, QWidget* parent = nullptr);

}  // namespace marvokel::primitives
