// On a screen of 850 by 600 with window frames (the offscreen platform configured so), every
// top-level window of the apportionment opens with its frame inside the available area: the list
// and the detail form shrunk to it, the return message viewer too. The detail form's content is
// never squeezed below what it needs: it scrolls, and the dates of a sent month show whole.
#include <QAbstractScrollArea>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>

#include "forms/BrowseForms.h"
#include "platform/ui/DbEdit.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ReinfRetorno.h"
#include "support/OffscreenScreen.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

// Before the program's QApplication exists: one screen of 850 x 600, windows with frames.
const bool telaPequena = testing_support::offscreenScreen(850, 600, true);

class TelaPequena : public browse_forms::BrowseFixture {
protected:
    TelaPequena()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }
    /// The frame of `janela` lies inside the screen, and its close box (the top-right corner) too.
    static void dentro(QWidget& janela, const char* nome)
    {
        QApplication::processEvents();
        const QRect area = janela.screen()->availableGeometry();
        const QRect moldura = janela.frameGeometry();
        EXPECT_EQ(area, QRect(0, 0, 850, 600)) << nome;
        EXPECT_TRUE(area.contains(moldura))
            << nome << ": " << moldura.x() << "," << moldura.y() << " " << moldura.width() << "x" << moldura.height();
        EXPECT_GT(moldura.size().width(), janela.geometry().width()) << nome << ": no frame";
    }
    std::string marco;
};

/// The widgets under `raiz` that stick out of their parent: a layout squeezed below its minimum
/// leaves its lowest rows outside. What a scroll area or an item view scrolls is left out.
QStringList foraDoPai(QWidget* raiz)
{
    QStringList fora;
    for (QWidget* w : raiz->findChildren<QWidget*>()) {
        QWidget* pai = w->parentWidget();
        if (!w->isVisible() || w->isWindow() || !pai)
            continue;
        bool rolado = false;
        for (QWidget* a = pai; a && a != raiz; a = a->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget()); area && area->viewport() == a)
                rolado = true;
        if (rolado || qobject_cast<QTabBar*>(pai))
            continue;
        if (!pai->rect().contains(w->geometry()))
            fora << QStringLiteral("%1 in %2: %3,%4 %5x%6 outside %7x%8")
                        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                       : w->objectName(),
                             pai->objectName())
                        .arg(w->x())
                        .arg(w->y())
                        .arg(w->width())
                        .arg(w->height())
                        .arg(pai->width())
                        .arg(pai->height());
    }
    return fora;
}

/// The room a line edit leaves its text.
int larguraTexto(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return r.width() - 2 * 2; // the line edit's own margin each side
}

/// Every page and tab of `abas` made current in turn, `passo` run on each.
void emCadaAba(QTabWidget* abas, const std::function<void(const QString&)>& passo)
{
    for (int i = 0; i < abas->count(); ++i) {
        abas->setCurrentIndex(i);
        QApplication::processEvents();
        QTabWidget* interna = nullptr;
        for (QTabWidget* f : abas->widget(i)->findChildren<QTabWidget*>())
            if (!interna)
                interna = f;
        if (interna)
            emCadaAba(interna, [&](const QString& sub) { passo(abas->tabText(i) + " / " + sub); });
        else
            passo(abas->tabText(i));
    }
}

TEST_F(TelaPequena, TheDetailFormOfASentMonthFitsAndScrollsWhereItMust)
{
    ASSERT_TRUE(telaPequena);
    const std::string fevereiro = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE"
                                        " CODIGO_EMPRESA = 1 AND DATA_INICIAL = '2024-02-01 00:00:00'");
    auto lista = forms::Create<TF_ApuracaoReinf>(*context);
    lista->show();
    lista->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(fevereiro))));
    bool vista = false;
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        vista = true;
        const auto confere = [&](const char* como) {
            QApplication::processEvents();
            const QRect area = d.screen()->availableGeometry();
            EXPECT_TRUE(area.contains(d.frameGeometry()))
                << como << ": " << d.frameGeometry().x() << "," << d.frameGeometry().y() << " "
                << d.frameGeometry().width() << "x" << d.frameGeometry().height();
            emCadaAba(d.pgctrlApuracao, [&](const QString& aba) {
                const std::string onde = std::string(como) + " " + aba.toStdString();
                // The content keeps what it needs; the scroll bars reach the rest.
                QWidget* conteudo = d.scbConteudo->widget();
                EXPECT_GE(conteudo->height(), conteudo->minimumSizeHint().height()) << onde;
                EXPECT_GE(conteudo->width(), conteudo->minimumSizeHint().width()) << onde;
                EXPECT_EQ(d.scbConteudo->verticalScrollBar()->maximum(),
                          std::max(0, conteudo->height() - d.scbConteudo->viewport()->height()))
                    << onde;
                EXPECT_TRUE(d.rect().contains(
                    d.scbConteudo->geometry().translated(d.scbConteudo->parentWidget()->mapTo(&d, QPoint()))))
                    << onde;
                const QStringList fora = foraDoPai(&d);
                EXPECT_TRUE(fora.isEmpty()) << onde << ":\n  " << fora.join("\n  ").toStdString();
            });
            // The closing page's dates, whole.
            for (QLineEdit* e :
                 {static_cast<QLineEdit*>(d.edtDataFechamento), static_cast<QLineEdit*>(d.edtDataTransmissao)}) {
                ASSERT_EQ(e->text().size(), 19) << e->text().toStdString();
                EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), larguraTexto(e))
                    << como << " " << e->objectName().toStdString() << " " << e->text().toStdString();
            }
        };
        ASSERT_TRUE(d.isMaximized());
        confere("maximized");
        // Smaller than designed: what a screen of 850 by 600 leaves under a taller title bar.
        d.setWindowState(Qt::WindowNoState);
        QApplication::processEvents();
        const QSize moldura = d.frameGeometry().size() - d.geometry().size();
        d.resize(850 - moldura.width(), 520);
        d.move(0, 0);
        QApplication::processEvents();
        ASSERT_EQ(d.height(), 520);
        confere("850x520");
        EXPECT_GT(d.scbConteudo->verticalScrollBar()->maximum(), 0);
        script->answer(ui::DialogResult::No);
        clica(d.B_Sair);
        if (d.isVisible())
            d.hide();
    });
    lista->B_AlteraClick();
    EXPECT_TRUE(vista);
}

TEST_F(TelaPequena, EveryWindowOpensInsideTheScreen)
{
    ASSERT_TRUE(telaPequena);
    auto lista = forms::Create<TF_ApuracaoReinf>(*context);
    lista->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista.get()));
    dentro(*lista, "list");
    lista->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));

    ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
    bool vista = false;
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        vista = true;
        dentro(d, "detail form");
        // In its normal state, shown again after being moved off the screen, it comes back.
        d.setWindowState(Qt::WindowNoState);
        d.resize(d.minimumSize());
        d.move(-200, -100);
        d.hide();
        d.show();
        dentro(d, "detail form shown again");
        script->answer(ui::DialogResult::No);
        clica(d.B_Sair);
        if (d.isVisible())
            d.hide();
    });
    lista->B_AlteraClick();
    EXPECT_TRUE(vista);

    auto retorno = forms::Create<reinf::TF_ReinfRetorno>(nullptr, std::stod(marco), reinf::EnumTipoEvento::teR1000);
    retorno->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(retorno.get()));
    dentro(*retorno, "message viewer");
}

} // namespace
