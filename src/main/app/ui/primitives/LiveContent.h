#pragma once

class QWidget;

// Content that is rebuilt while it is on screen (progress figures) keeps its
// widgets when only its figures moved: a button held down under the pointer
// is not swapped for a new one before its release.
namespace marvokel::primitives {

// When `fresh` has the same labels, progress bars and buttons as `shown`
// (classes, names and hidden ones alike, in the same order), copies its label texts and progress
// values into `shown` and returns true; otherwise leaves `shown` alone and
// returns false. `fresh` stays untouched either way.
bool take_figures(QWidget& shown, const QWidget& fresh);

}  // namespace marvokel::primitives
