#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>

#include "app/windows/preview/PreviewCard.h"

// The pictures of preview cards: a 200x140 picture cut from the capture and
// its blurred backdrop, and the gate that lets one screenshot decode run at
// a time.
namespace marvokel::preview {

inline constexpr float kBackdropBlur = 12;

struct CardPicture {
  QImage picture;                 // 200x140, RGBA8
  std::optional<QImage> backdrop;
};

// Scaled to cover 200x140 with its proportions kept, the middle cut out.
QImage fill_card(const QImage& image);

// The picture, and its backdrop when wanted; none for a null image.
std::optional<CardPicture> make_card_picture(const QImage& image, bool with_backdrop);

// Reads and decodes the file (format from the content) and makes the picture
// with its backdrop; none when the file cannot be read or decoded. Blocking:
// call it off the UI thread.
std::optional<CardPicture> load_card_picture(const std::filesystem::path& path);

// One permit, handed to waiting loads in arrival order. A load whose cancel
// token is gone by its turn is skipped and never starts. UI thread only.
class ThumbnailGate {
 public:
  // Given back when dropped: the next waiting load starts.
  class Permit {
   public:
    explicit Permit(ThumbnailGate* gate) : gate_(gate) {}
    Permit(Permit&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    Permit& operator=(Permit&&) = delete;
    ~Permit() {
      if (gate_) gate_->release();
    }

   private:
    ThumbnailGate* gate_;
  };

  using Job = std::function<void(std::shared_ptr<Permit>)>;

  // Runs `job` with the permit once it is free, unless `cancel` has gone by then.
  void acquire(std::weak_ptr<ThumbnailCancel> cancel, Job job);

  bool busy() const { return busy_; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  void release();
  void run_next();

  struct Waiting {
    std::weak_ptr<ThumbnailCancel> cancel;
    Job job;
  };
  bool busy_ = false;
  std::deque<Waiting> waiting_;
};

// The process's gate, made on first use and kept for the life of the app.
ThumbnailGate& thumbnail_gate();

}  // namespace marvokel::preview
