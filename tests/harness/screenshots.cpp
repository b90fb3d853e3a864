/*
 * Saves a window as <name>.png in FEE_SCREENSHOT_DIR, but only when that variable is set and the
 * window is not null.
 */
#include "harness/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace harness {

void screenshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("FEE_SCREENSHOT_DIR");
    if (folder.isEmpty() || !window) return;
    QDir().mkpath(folder);
    window->show();
    // Ten rounds of event processing let the shown window lay itself out and paint before it is
    // grabbed.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

}  // namespace harness
