// Placing top-level windows inside the screen's available area.
#include "platform/ui/WindowPlacement.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {

namespace {

int within(int start, int length, int areaStart, int areaLength, bool keepEnd)
{
    if (length > areaLength)
        return keepEnd ? areaStart + areaLength - length : areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QRect placeInside(QRect frame, const QRect& area)
{
    frame.moveTo(within(frame.x(), frame.width(), area.x(), area.width(), true),
                 within(frame.y(), frame.height(), area.y(), area.height(), false));
    return frame;
}

QSize fitSize(const QSize& size, const QSize& minimum, const QSize& maximum, const QSize& room)
{
    const auto fit = [](int own, int low, int high, int space) {
        if (low >= high)
            return own; // fixed in this direction
        return std::max(std::min(own, space), 1);
    };
    return {fit(size.width(), minimum.width(), maximum.width(), room.width()),
            fit(size.height(), minimum.height(), maximum.height(), room.height())};
}

void fitOnScreen(QWidget* window, bool centre)
{
    if (!window || !window->isWindow())
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame the window manager adds (none known before the window is mapped).
    const QRect outer = window->frameGeometry();
    const QSize margins = outer.size() - window->geometry().size();
    const QSize room = area.size() - margins;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // The window manager gives it the area, once its minimum lets it.
        if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
            window->setMinimumSize(window->minimumSize().boundedTo(room));
        return;
    }
    const QSize size = fitSize(window->size(), window->minimumSize(), window->maximumSize(), room);
    if (window->minimumWidth() > size.width() || window->minimumHeight() > size.height())
        window->setMinimumSize(window->minimumSize().boundedTo(size));
    if (size != window->size())
        window->resize(size);
    QRect frame(outer.topLeft(), size + margins);
    if (centre) {
        // Over the window it belongs to when that one shows, as a dialog over what raised it.
        const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        frame.moveCenter(owner && owner->isVisible() && !owner->isMinimized() ? owner->frameGeometry().center()
                                                                              : area.center());
    }
    frame = placeInside(frame, area);
    if (frame.topLeft() != outer.topLeft())
        window->move(frame.topLeft());
}

} // namespace ui
