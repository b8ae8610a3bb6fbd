#pragma once

#include <cstdint>
#include <vector>

namespace marvokel::platform {

class XConnection;

// Windows our own captures leave out. A window is marked with an X property
// of ours, so a grab in either program sees the mark, and is listed in this
// process's registry. Marking the first window also asks the X server to keep
// every top-level window's content off screen (Composite), so a grab can
// rebuild what lies beneath a marked window.
//
// Any thread; the window must exist (a native window id, e.g. QWidget::winId()).
void excludeFromCapture(std::uint32_t window);
void includeInCapture(std::uint32_t window);
// This process's marked windows, in marking order.
std::vector<std::uint32_t> captureExcludedWindows();

// Asks the X server to keep every top-level window's whole content, also
// where others cover it (Composite, automatic), once for this process, so
// captures can leave any window out. Marking a window does it too. False
// without Composite. Any thread.
bool keepWindowContents();

// Platform-internal: the atom of the mark.
std::uint32_t captureExclusionAtom(XConnection& x);

}  // namespace marvokel::platform
