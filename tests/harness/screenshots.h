#pragma once
// Pictures of windows as a user sees them, for a person to look at: with FEE_SCREENSHOT_DIR set
// (run under xvfb-run with QT_QPA_PLATFORM=xcb at the office screen's size), a window is shown
// and saved there as <name>.png; without it nothing happens.
#include <QString>

class QWidget;

namespace harness {

void screenshot(QWidget* window, const QString& name);

}  // namespace harness
