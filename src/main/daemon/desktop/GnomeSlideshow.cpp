#include "daemon/desktop/GnomeSlideshow.h"

#include <cmath>
#include <filesystem>

#include <QXmlStreamReader>

namespace marvokel::daemon::slideshow {

namespace {

std::string resolved(const QString& text, const std::string& folder) {
  const std::filesystem::path path(text.trimmed().toStdString());
  if (path.empty() || path.is_absolute() || folder.empty()) return path.string();
  return (std::filesystem::path(folder) / path).string();
}

// A <file>, <from> or <to> element: its text, or its <size> children.
std::vector<SizedFile> readFiles(QXmlStreamReader& xml, const std::string& folder) {
  std::vector<SizedFile> files;
  QString text;
  while (xml.readNext() != QXmlStreamReader::EndElement && !xml.atEnd()) {
    if (xml.isCharacters()) {
      text += xml.text();
    } else if (xml.isStartElement()) {
      if (xml.name() == u"size") {
        const auto attributes = xml.attributes();
        SizedFile file{attributes.value(QLatin1String("width")).toInt(), attributes.value(QLatin1String("height")).toInt(), {}};
        file.path = resolved(xml.readElementText(), folder);
        if (!file.path.empty()) files.push_back(std::move(file));
      } else {
        xml.skipCurrentElement();
      }
    }
  }
  if (files.empty() && !text.trimmed().isEmpty()) files.push_back({0, 0, resolved(text, folder)});
  return files;
}

std::time_t readStart(QXmlStreamReader& xml) {
  std::tm local{};
  local.tm_mday = 1;
  local.tm_isdst = -1;  // the description gives wall-clock time
  int year = 1970, month = 1;
  while (xml.readNextStartElement()) {
    const int value = xml.readElementText().trimmed().toInt();
    if (xml.name() == u"year") year = value;
    else if (xml.name() == u"month") month = value;
    else if (xml.name() == u"day") local.tm_mday = value;
    else if (xml.name() == u"hour") local.tm_hour = value;
    else if (xml.name() == u"minute") local.tm_min = value;
    else if (xml.name() == u"second") local.tm_sec = value;
  }
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  return std::mktime(&local);
}

Entry readEntry(QXmlStreamReader& xml, const std::string& folder) {
  Entry entry;
  while (xml.readNextStartElement()) {
    if (xml.name() == u"duration") entry.duration = xml.readElementText().trimmed().toDouble();
    else if (xml.name() == u"file") entry.file = readFiles(xml, folder);
    else if (xml.name() == u"from") entry.from = readFiles(xml, folder);
    else if (xml.name() == u"to") entry.to = readFiles(xml, folder);
    else xml.skipCurrentElement();
  }
  return entry;
}

const SizedFile* shownFile(const Entry& entry, double progress, int width, int height) {
  if (!entry.transition()) return fileForDisplay(entry.file, width, height);
  return fileForDisplay(progress < 0.5 || entry.to.empty() ? entry.from : entry.to, width, height);
}

}  // namespace

bool looksLikeSlideshow(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  return xml.readNextStartElement() && xml.name() == u"background";
}

std::optional<Slideshow> parse(const QByteArray& bytes, const std::string& folder) {
  QXmlStreamReader xml(bytes);
  if (!xml.readNextStartElement() || xml.name() != u"background") return std::nullopt;
  Slideshow show;
  while (xml.readNextStartElement()) {
    if (xml.name() == u"starttime") {
      show.start = readStart(xml);
    } else if (xml.name() == u"static" || xml.name() == u"transition") {
      Entry entry = readEntry(xml, folder);
      if (!entry.file.empty() || !entry.from.empty()) show.entries.push_back(std::move(entry));
    } else {
      xml.skipCurrentElement();
    }
  }
  if (xml.hasError() || show.entries.empty()) return std::nullopt;
  return show;
}

const SizedFile* fileForDisplay(const std::vector<SizedFile>& sizes, int width, int height) {
  const SizedFile* covering = nullptr;
  const SizedFile* largest = nullptr;
  for (const SizedFile& file : sizes) {
    const long long area = static_cast<long long>(file.width) * file.height;
    if (file.width >= width && file.height >= height &&
        (covering == nullptr || area < static_cast<long long>(covering->width) * covering->height)) {
      covering = &file;
    }
    if (largest == nullptr || area > static_cast<long long>(largest->width) * largest->height) largest = &file;
  }
  return covering != nullptr ? covering : largest;
}

std::optional<std::string> currentPicture(const Slideshow& show, std::time_t now, int width, int height) {
  double total = 0;
  for (const Entry& entry : show.entries) total += std::max(entry.duration, 0.0);
  const double elapsed = std::difftime(now, show.start);
  double position = elapsed > 0 && total > 0 ? std::fmod(elapsed, total) : 0;
  for (const Entry& entry : show.entries) {
    const double duration = std::max(entry.duration, 0.0);
    if (position < duration || &entry == &show.entries.back()) {
      const SizedFile* file = shownFile(entry, duration > 0 ? position / duration : 0, width, height);
      if (file == nullptr) return std::nullopt;
      return file->path;
    }
    position -= duration;
  }
  return std::nullopt;
}

}  // namespace marvokel::daemon::slideshow
