#pragma once

#include "app/editor/actions/OptionChanges.h"

// The background editor form: the messages it sends, applied to the form the
// editor keeps, and its save into the settings' custom backgrounds.
namespace marvokel::actions {

// The sixteen palette colours offered for a gradient stop, in order.
const std::vector<std::string>& background_palette();

// Applies one form message (OpenBackgroundEditor .. GradientColorText) to the
// editor; false for every other kind. PickBackgroundImage only reports true:
// the pick is a task of the window. An open of an image entry leaves the
// form's preview empty; the window decodes it.
bool apply_background_form_change(editor::EditorState& s, const SettingsAccess& settings,
                                  const editor::StyleChange& change);

}  // namespace marvokel::actions
