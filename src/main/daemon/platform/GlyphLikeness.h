#pragma once

#include <QImage>
#include <QString>

namespace marvokel::daemon::backends {

// How much `character`, drawn in the system's fonts, looks like the ink in
// `crop` (a piece of a page with dark text on a light ground): the
// correlation, -1 to 1, of their ink after each is cut to its own ink and
// brought to one size, so a different font or size matters little but a
// different shape does. 0 when either holds no ink. Any thread.
double glyphLikeness(const QImage& crop, const QString& character);

}  // namespace marvokel::daemon::backends
