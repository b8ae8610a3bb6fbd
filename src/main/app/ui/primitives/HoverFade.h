#pragma once

#include <map>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace marvokel::primitives {

struct HoverState {
  bool hovered = false;
  bool hovered_once = false;
};

// The hover states of one window's elements, kept under "{id}-hover": two
// elements with the same id share one state. Each tracked element shows its
// hover content only while its state is hovered and the window is active.
// A state is dropped with the last element of its id. UI thread only; lives
// as long as its window.
class HoverFadeStore : public QObject {
  Q_OBJECT

 public:
  explicit HoverFadeStore(QWidget* window);

  void track(QWidget* element, const QString& element_id, QWidget* hover_content);
  HoverState state(const QString& element_id) const;
  // What entering or leaving reports; every element of that id is redrawn.
  void set_hovered(const QString& element_id, bool hovered);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Tracked {
    QPointer<QWidget> element;
    QString id;
    QPointer<QWidget> content;
  };
  void refresh();
  // Drops a destroyed element, and the state of an id no element shows now.
  void forget(const QObject* element, const QString& element_id);

  QPointer<QWidget> window_;
  std::map<QString, HoverState> states_;
  std::vector<Tracked> tracked_;
};

}  // namespace marvokel::primitives
