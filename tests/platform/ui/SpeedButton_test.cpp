// The house speed button as drawn: its caption navy while it can be pressed, the platform's
// disabled colour while it cannot.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/SpeedButton.h"
#include "support/QtApp.h"

namespace {

/// The caption's colour in a grab of the button: the pixel farthest from the background (the
/// top-left corner, outside the caption).
QColor corDoTexto(ui::SpeedButton& botao)
{
    const QImage imagem = botao.grab().toImage();
    const QColor fundo = imagem.pixelColor(0, 0);
    const auto distancia = [&fundo](const QColor& c) {
        return std::abs(c.red() - fundo.red()) + std::abs(c.green() - fundo.green())
            + std::abs(c.blue() - fundo.blue());
    };
    QColor texto = fundo;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (const QColor c = imagem.pixelColor(x, y); distancia(c) > distancia(texto))
                texto = c;
    return texto;
}

TEST(SpeedButton, ADisabledButtonIsDrawnInTheDisabledColour)
{
    testing_support::qtApp();
    ui::SpeedButton ligado, desligado;
    for (ui::SpeedButton* b : {&ligado, &desligado}) {
        b->setText(QStringLiteral("Altera"));
        b->show();
    }
    desligado.setEnabled(false);

    const QColor corLigado = corDoTexto(ligado);
    const QColor corDesligado = corDoTexto(desligado);
    EXPECT_NE(corLigado, corDesligado);
    // The enabled caption is navy, the disabled one the style's own disabled text.
    EXPECT_EQ(corLigado, QColor(0, 0, 128));
    EXPECT_EQ(corDesligado, desligado.palette().color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_NE(desligado.palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(0, 0, 128));
    // Navy again once switched back on.
    desligado.setEnabled(true);
    EXPECT_EQ(corDoTexto(desligado), QColor(0, 0, 128));
}

} // namespace
