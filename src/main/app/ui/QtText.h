#pragma once

#include <QString>

#include <string_view>

namespace marvokel {

// UTF-8 text of the settings, the protocol or fmt as a QString.
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace marvokel
