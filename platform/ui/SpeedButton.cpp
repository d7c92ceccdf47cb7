// The house speed button.
#include "platform/ui/SpeedButton.h"

#include <QFont>
#include <QPalette>

namespace ui {

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true); // flat
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFixedSize(70, 26);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPixelSize(11);
    bold.setBold(true);
    setFont(bold);
    // Navy while it can be pressed; the platform's disabled text otherwise, so an off button reads
    // as off.
    QPalette navy = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        navy.setColor(group, QPalette::ButtonText, QColor(0, 0, 128));
    setPalette(navy);
}

} // namespace ui
