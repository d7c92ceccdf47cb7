#pragma once
// Windows inside the screen: a window larger than the available area is shrunk to it when it can
// be resized, and placed so that its title bar and close box stay reachable when it cannot.
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

/// The outer rectangle (frame included) moved inside `area`. Wider than the area it is aligned on
/// the area's right edge (the close box), taller on its top edge (the title bar).
QRect placeInside(QRect frame, const QRect& area);

/// The client size a window of `size` takes in `room`: in each direction where the window can be
/// resized (its minimum below its maximum) at most the room, even below its minimum; where it
/// cannot, its own.
QSize fitSize(const QSize& size, const QSize& minimum, const QSize& maximum, const QSize& room);

/// Fits the top-level `window` into the available area of its screen: shrinks it where it can
/// (lowering its minimum size when that is larger than the screen), optionally centres it first
/// (over the window it belongs to when that one shows, else on the screen), and moves its frame
/// inside the area.
void fitOnScreen(QWidget* window, bool centre);

} // namespace ui
