#pragma once
// How a modeless run of the host ends: with its main windows, not with whichever window closed last.
#include <QList>
#include <QWidget>

class QApplication;

namespace host {

/// Makes `app` end (quit) once every one of `mainWindows` is hidden (closed) or deleted, and no
/// longer when its last primary window closes: a dialog without an owner would otherwise end the
/// whole program when it closes. No main window at all ends it at once. A minimised window counts
/// as shown.
void endWithMainWindows(QApplication& app, const QList<QWidget*>& mainWindows);

/// The top-level windows shown now: after a modeless Ex_F_ApuracaoReinf, the list.
QList<QWidget*> shownWindows();

} // namespace host
