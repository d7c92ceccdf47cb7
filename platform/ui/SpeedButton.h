#pragma once
// The house speed button of the tool bars: a flat button with its glyph above the caption. A class
// of its own, so that code switching the tool bar off can tell it from every other button.
#include <QToolButton>

namespace ui {

class SpeedButton : public QToolButton {
    Q_OBJECT
public:
    /// Flat, bold "MS Sans Serif" caption under the glyph, 70 by 26 pixels: navy while enabled, the
    /// platform's disabled text colour while disabled.
    explicit SpeedButton(QWidget* parent = nullptr);
};

} // namespace ui
