#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QWidget;

namespace marvokel::main {

// Calls `handler` on the UI thread each time one of the app's top-level
// windows closes (is hidden, or goes away while shown), once it no longer
// counts as visible. Minimising is not closing. Dropping the result ends the
// subscription.
std::unique_ptr<QObject> watch_window_closes(std::function<void(QWidget*)> handler);

}  // namespace marvokel::main
