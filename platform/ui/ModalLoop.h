#pragma once
// Showing a window modally: a QDialog through exec(), any other window through a local event loop
// that ends when the window is hidden, closed or deleted.
#include "platform/ui/Dialogs.h"

class QWidget;

namespace ui {

/// Shows `window` application-modal and returns when it is hidden or deleted. The result is the
/// dialog's exec() result for a QDialog, else the window's dynamic property "ModalResult" (an int
/// holding a DialogResult), None when unset or when the window was deleted.
DialogResult showModal(QWidget* window);

} // namespace ui
