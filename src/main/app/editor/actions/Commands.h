#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <QImage>

#include "app/editor/actions/EditorActions.h"
#include "app/editor/window/EditorState.h"

namespace marvokel::editor {
class EditorWindow;
}

// The editor's commands: what each action does to the window's state. Each
// first finishes what the user is doing, then changes the state, then ends
// with the hooks' after_change (refresh, persist when changed, redraw).
namespace marvokel::actions {

// What a command asks of the window around its change of the state.
struct CommandHooks {
  std::function<void()> commit_text_edit;
  std::function<void()> discard_text_edit;
  std::function<void()> finish_interaction;
  // Pushes the list as a new undo step and drops the crop undo.
  std::function<void(editor::AnnotationList)> record_step;
  std::function<void()> rebuild_overlays;
  std::function<void()> refresh_edge_color;
  std::function<void()> relayout_layers;
  // Refreshes the canvas, queues the document for storing, redraws.
  std::function<void()> after_change;
};

// The hooks of an open editor window.
CommandHooks window_hooks(editor::EditorWindow& window);

inline constexpr double kPasteOffset = 12;
inline constexpr float kZoomStep = 0.1f;

// Makes the tool current; the wallpaper tool chosen again gives select, any
// other tool chosen again changes nothing. Returns whether the tool changed.
bool select_tool(editor::EditorState& s, const CommandHooks& h, editor::EditorTool tool);
// Copies the selected annotations, in list order, into the window's own
// clipboard; false when nothing was selected or found.
bool copy_selection(editor::EditorState& s, const CommandHooks& h);
// Copy: the selection, else (returns false) the caller copies the screenshot.
bool copy_annotations(editor::EditorState& s, const CommandHooks& h);
void cut_annotations(editor::EditorState& s, const CommandHooks& h);
void paste_annotations(editor::EditorState& s, const CommandHooks& h);
void delete_selection(editor::EditorState& s, const CommandHooks& h);
void select_all(editor::EditorState& s, const CommandHooks& h);
void apply_crop(editor::EditorState& s, const CommandHooks& h);
// Escape: leaves the crop, the text edit or the selection.
void cancel(editor::EditorState& s, const CommandHooks& h);
void toggle_capture_mode(editor::EditorState& s, const CommandHooks& h);
// Undoes the last crop while its record is kept, else steps the history
// back; redo steps forward (a crop is never redone).
void undo(editor::EditorState& s, const CommandHooks& h);
void redo(editor::EditorState& s, const CommandHooks& h);

bool is_selected(const editor::EditorState& s, std::string_view id);

// The number markers of a list renumbered from the start value, labelled in
// the number style; other annotations untouched.
editor::AnnotationList renumber_markers(editor::AnnotationList list, const editor::StyleDefaults& style);

// Installs a new current image; the old one is released with the window.
void replace_image(editor::EditorState& s, std::shared_ptr<const QImage> image);

// The window's listener for one action; false for the actions it has no
// listener for (TogglePalette, CopyScreenshot).
bool run_action(editor::EditorWindow& window, editor::EditorAction action);

}  // namespace marvokel::actions
