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
    QPalette navy = palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    setPalette(navy);
}

} // namespace ui
