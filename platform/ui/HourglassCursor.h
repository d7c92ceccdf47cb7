#pragma once
// The hourglass while a scope runs: the normal cursor comes back when the scope is left, also
// through an error.
#include <QApplication>
#include <QCursor>

namespace ui {

class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

} // namespace ui
