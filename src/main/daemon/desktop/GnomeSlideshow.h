#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

// GNOME's slideshow description, the XML file a desktop background setting
// may name instead of a picture: a start time and a loop of static pictures
// and transitions between two pictures, each lasting some seconds. Pure.
namespace marvokel::daemon::slideshow {

// One picture file, with the size it was made for when the entry offers
// several (width and height 0 when it names a single file).
struct SizedFile {
  int width = 0;
  int height = 0;
  std::string path;
};

// A picture shown for `duration` seconds; a transition blends `from` into
// `to` over its duration.
struct Entry {
  double duration = 0;
  std::vector<SizedFile> file;  // a static entry's picture
  std::vector<SizedFile> from;  // a transition's two pictures
  std::vector<SizedFile> to;
  bool transition() const { return !from.empty(); }
};

struct Slideshow {
  std::time_t start = 0;
  std::vector<Entry> entries;
};

// Whether the bytes are a slideshow description (a <background> document).
bool looksLikeSlideshow(const QByteArray& bytes);

// The description in `xml`; relative file names are taken from `folder`.
// Nothing when it is not one or it names no picture.
std::optional<Slideshow> parse(const QByteArray& xml, const std::string& folder);

// The picture on show at `now` on a display of `width` x `height`: during a
// transition the one it is nearer to. Before the start the first entry shows.
std::optional<std::string> currentPicture(const Slideshow& show, std::time_t now, int width, int height);

// Of the sizes one entry offers, the smallest that covers the display, else
// the largest.
const SizedFile* fileForDisplay(const std::vector<SizedFile>& sizes, int width, int height);

}  // namespace marvokel::daemon::slideshow
