// Where a window goes on a screen: inside the available area, shrunk when it can be resized, its
// title bar and close box reachable when it cannot.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>

#include "platform/ui/WindowPlacement.h"
#include "support/QtApp.h"

namespace {

// Checks window placement first as plain arithmetic on rectangles and sizes, then on a real
// widget. placeInside moves a frame without resizing it, fitSize shrinks a size to the room where
// the limits allow, and fitOnScreen is expected to give both effects on the widget's screen.
TEST(WindowPlacement, FramesMovedInsideTheArea)
{
    const QRect area(0, 0, 850, 600);
    // Frames are x, y, width, height. With 300 + 700 = 1000 against a width of 850, the frame
    // moves left by 150. A frame too wide keeps its right edge, 850 - 1094 = -244, while one too
    // tall keeps its top at 0.
    const struct {
        const char* nome;
        QRect frame, esperado;
    } casos[] = {
        {"inside already", {10, 20, 400, 300}, {10, 20, 400, 300}},
        {"off the left and top", {-44, -10, 700, 500}, {0, 0, 700, 500}},
        {"off the right and bottom", {300, 200, 700, 500}, {150, 100, 700, 500}},
        {"wider: the right edge with the close box", {-120, 100, 1094, 400}, {-244, 100, 1094, 400}},
        {"taller: the title bar at the top", {0, -30, 400, 640}, {0, 0, 400, 640}},
        {"exactly the area", {5, 5, 850, 600}, {0, 0, 850, 600}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ui::placeInside(c.frame, area), c.esperado) << c.nome;
    // An area that does not start at the origin (a panel on the left and top).
    EXPECT_EQ(ui::placeInside({0, 0, 300, 200}, {40, 30, 810, 570}), QRect(40, 30, 300, 200));
}

TEST(WindowPlacement, SizesShrunkWhereTheWindowCanBeResized)
{
    const QSize sala(848, 575);
    const QSize livre(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Width and height are judged apart: a side whose minimum equals its maximum is kept, another
    // is cut to the room even below its minimum, as 850 becomes 848.
    const struct {
        const char* nome;
        QSize tamanho, minimo, maximo, esperado;
    } casos[] = {
        {"fits", {600, 400}, {0, 0}, livre, {600, 400}},
        {"resizable, too wide", {940, 480}, {0, 0}, livre, {848, 480}},
        {"resizable, its minimum above the room", {850, 600}, {850, 600}, livre, {848, 575}},
        {"fixed size keeps its own", {1092, 375}, {1092, 375}, {1092, 375}, {1092, 375}},
        {"fixed width only", {1092, 700}, {1092, 0}, {1092, QWIDGETSIZE_MAX}, {1092, 575}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ui::fitSize(c.tamanho, c.minimo, c.maximo, sala), c.esperado) << c.nome;
}

TEST(WindowPlacement, AWindowLargerThanItsScreenIsShrunkAndPlacedInside)
{
    testing_support::qtApp();
    QWidget janela;
    const QRect area = janela.screen()->availableGeometry();
    // Qt does not size a widget below its minimum, so fitting this one requires lowering the
    // minimum too, which the last check confirms.
    janela.setMinimumSize(area.width() + 50, 100);
    janela.resize(area.width() + 100, area.height() + 100);
    janela.move(area.left() - 60, area.top() - 40);
    ui::fitOnScreen(&janela, false);
    EXPECT_TRUE(area.contains(janela.frameGeometry()))
        << janela.frameGeometry().x() << "," << janela.frameGeometry().y();
    EXPECT_LE(janela.minimumWidth(), area.width());
}

} // namespace
