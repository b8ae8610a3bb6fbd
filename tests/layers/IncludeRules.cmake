# cmake -DSOURCE_DIR=<repo> -P IncludeRules.cmake
# Fails with every include that crosses a layer the tree keeps: the video
# project model (with its edits and mix list) and the export and composition
# code under app/video reach the video editor through the model only, never
# through a window, view, panel or command; the editor's document adds only
# the value types it edits (labels, slider values, the drawing style); the
# editor's commands object (with its export state and the value types the
# export panel draws) reaches the document and its own helpers, never the
# window, a view or a panel; the editor's playback (the preview frames, the
# preview sound and the play clock) reaches the document, the preview
# pipeline and the preview audio's setup, never the window, a view or a panel.
# Each rule: folder or file#guarded include#allowed includes (a regular expression).
set(rules
  "src/main/app/windows/video_editor/model#app/windows/#app/windows/video_editor/model/"
  "src/main/app/windows/video_editor/document#app/windows/#app/windows/video_editor/(model/|document/|Labels\\.h|EditValues\\.h|drawing/DrawingStyle\\.h)"
  "src/main/app/windows/video_editor/preview#app/windows/#app/windows/video_editor/(model/|document/|preview/|audio/PreviewAudioSetup\\.h)"
  "src/main/app/video#app/windows/#app/windows/video_editor/model/")
set(commands_allowed
    "app/windows/video_editor/(model/|document/|Labels\\.h|commands/(VideoEditorCommands|ExportState|ExportProgress|ExportPanelModel|ProjectRename|SrtImport)\\.h)")
foreach(file IN ITEMS VideoEditorCommands.h ExportCommands.cpp EditorCommands.cpp ExportState.h ExportState.cpp
                      ExportPanelModel.h ExportProgress.h ExportProgress.cpp DeleteRecording.cpp ProjectInfo.cpp
                      ProjectRename.h ProjectRename.cpp ResetDefaults.cpp ImportCommands.cpp SrtImport.h SrtImport.cpp
                      DataEditor.cpp DesktopWallpaper.cpp)
  list(APPEND rules "src/main/app/windows/video_editor/commands/${file}#app/windows/#${commands_allowed}")
endforeach()
set(broken "")
foreach(rule IN LISTS rules)
  string(REPLACE "#" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 guarded)
  list(GET parts 2 allowed)
  if(IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  elseif(EXISTS "${SOURCE_DIR}/${folder}")
    set(sources "${SOURCE_DIR}/${folder}")
  else()
    string(APPEND broken "\n  ${folder}: not found")
    set(sources "")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${guarded}")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "\"${allowed}")
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        string(APPEND broken "\n  ${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "includes past the video project model:${broken}")
endif()
