// The host's modeless run in this process: the same application set-up (the application object's
// window handle, the list as a window of its own owned by it, the host's ending), driven through
// the event loop the host runs. Each entry dialog of the detail form opens and closes by "Sair",
// "Grava" and the close box; the application goes on and the detail form stays; closing the list
// then ends the run.
#include <QCloseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include "forms/BrowseForms.h"
#include "host/MainWindows.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4040.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

/// Counts the requests to end the application's event loops.
class QuitWatch : public QObject {
public:
    QuitWatch() { qApp->installEventFilter(this); }
    ~QuitWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            ++quits;
        return false;
    }
    int quits = 0;
};

enum class Fecho { Sair, Grava, CaixaFechar };

const char* nome(Fecho f)
{
    switch (f) {
    case Fecho::Sair: return "Sair";
    case Fecho::Grava: return "Grava";
    case Fecho::CaixaFechar: return "close box";
    }
    return "?";
}

// What the window system sends when the user clicks the title bar's close box.
void caixaFechar(QWidget* janela)
{
    QCloseEvent pedido;
    QCoreApplication::sendEvent(janela->windowHandle(), &pedido);
    // A record dialog decides its close just after the event, outside it.
    QApplication::processEvents();
}

class ModelessRun : public browse_forms::BrowseFixture {
protected:
    ModelessRun()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }
    static void pagina(QTabWidget* abas, QWidget* aba)
    {
        abas->setCurrentWidget(aba);
        QApplication::processEvents();
    }
    std::string marco;
};

TEST_F(ModelessRun, ClosingEveryEntryDialogKeepsTheRunAndClosingTheListEndsIt)
{
    // DBSync's first step: the application object's window handle.
    context->application().createHandle();
    QWidget* dono = context->application().owner();
    const std::string fonte = banco("SELECT ID_ENTIDADE FROM KAVRO_VEN.ENTIDADE WHERE CODIGO_ENTIDADE = 106");

    struct Caso {
        const char* dialogo;
        QTabWidget* TF_ApuracaoReinfDetalhes::*abas;
        QWidget* TF_ApuracaoReinfDetalhes::*aba;
        QPushButton* TF_ApuracaoReinfDetalhes::*botao;
        bool donoDetalhe; // owned by the detail form, else by the application object
        std::function<void(TF_ApuracaoReinfDetalhes&)> valida; // makes the new row saveable
    };
    const auto data = [](int dia) { return core::EncodeDate(2024, 3, dia); };
    const Caso casos[] = {
        {"R-2050", &TF_ApuracaoReinfDetalhes::pgctrlEventos, &TF_ApuracaoReinfDetalhes::tbProducaoRural,
         &TF_ApuracaoReinfDetalhes::btnAdicionar2050, false,
         [](TF_ApuracaoReinfDetalhes& d) { d.qry2050.FieldByName("CODIGO_EMPRESA").setAsInteger(1); }},
        {"R-2060", &TF_ApuracaoReinfDetalhes::pgctrlEventos, &TF_ApuracaoReinfDetalhes::tbCPRB,
         &TF_ApuracaoReinfDetalhes::btnAdicionar2060, false,
         [](TF_ApuracaoReinfDetalhes& d) { d.qry2060.FieldByName("CODIGO_EMPRESA").setAsInteger(1); }},
        {"R-4040", &TF_ApuracaoReinfDetalhes::PgC_Dirf, &TF_ApuracaoReinfDetalhes::TbS_R4040,
         &TF_ApuracaoReinfDetalhes::BtnIncluirR4040, true,
         [&](TF_ApuracaoReinfDetalhes& d) {
             db::Query& q = d.Qr_R4040;
             q.FieldByName("CODIGO_EMPRESA").setAsInteger(2);
             q.FieldByName("CODIGO_NATUREZA_RENDIMENTO").setAsInteger(19001);
             q.FieldByName("DATA_FATO_GERADOR").setAsDateTime(data(15));
             q.FieldByName("VALOR_LIQUIDO").setAsFloat(650);
             q.FieldByName("VALOR_BASE_IR").setAsFloat(1000);
             q.FieldByName("VALOR_IR").setAsFloat(350);
             q.FieldByName("DESCRICAO_PAGAMENTO").setAsString("Pagamento sem beneficiario identificado");
         }},
        {"R-4080", &TF_ApuracaoReinfDetalhes::PgC_Dirf, &TF_ApuracaoReinfDetalhes::TbS_R4080,
         &TF_ApuracaoReinfDetalhes::BtnIncluirR4080, true,
         [&](TF_ApuracaoReinfDetalhes& d) {
             db::Query& q = d.Qr_R4080;
             q.FieldByName("CODIGO_EMPRESA").setAsInteger(1);
             q.FieldByName("ID_ENTIDADE_FONTE_PAGADORA").setAsString(QString::fromStdString(fonte));
             q.FieldByName("CODIGO_ENTIDADE").setAsInteger(106);
             q.FieldByName("CODIGO_NATUREZA_RENDIMENTO").setAsInteger(20001);
             q.FieldByName("DATA_RECEBIMENTO").setAsDateTime(data(31));
             q.FieldByName("VALOR_BRUTO").setAsFloat(2000);
             q.FieldByName("VALOR_BASE_IR").setAsFloat(2000);
             q.FieldByName("VALOR_IR").setAsFloat(30);
         }},
    };

    // The host's set-up: the list is a window of its own, owned by the application object.
    auto lista = forms::Create<TF_ApuracaoReinf>(*context, dono);
    context->F_ApuracaoReinf = lista.get();
    lista->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
    host::endWithMainWindows(*qApp, host::shownWindows());
    QuitWatch saidas;

    int fechados = 0;
    const auto fecha = [&](forms::TF_DetailGrid5& janela, TF_ApuracaoReinfDetalhes& d, const Caso& caso, Fecho como) {
        const std::string onde = std::string(caso.dialogo) + " by " + nome(como);
        EXPECT_EQ(janela.parentWidget(), caso.donoDetalhe ? static_cast<QWidget*>(&d) : dono) << onde;
        ASSERT_NE(janela.windowHandle(), nullptr) << onde;
        EXPECT_NE(janela.windowHandle()->transientParent(), nullptr) << onde;
        switch (como) {
        case Fecho::Sair:
            script->answer(ui::DialogResult::No);
            clica(janela.B_Sair);
            break;
        case Fecho::Grava:
            caso.valida(d);
            clica(janela.B_Grava);
            break;
        case Fecho::CaixaFechar:
            script->answer(ui::DialogResult::No);
            caixaFechar(&janela);
            break;
        }
        EXPECT_FALSE(janela.isVisible()) << onde << ": " << script->texts().join('|').toStdString();
        if (!janela.isVisible())
            ++fechados;
    };

    bool detalheVisto = false;
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        detalheVisto = true;
        pagina(d.pgctrlApuracao, d.tbApuracao);
        for (const Caso& caso : casos)
            for (Fecho como : {Fecho::Sair, Fecho::Grava, Fecho::CaixaFechar}) {
                const std::string onde = std::string(caso.dialogo) + " by " + nome(como);
                if (caso.abas == &TF_ApuracaoReinfDetalhes::PgC_Dirf)
                    pagina(d.pgctrlEventos, d.tbDirf);
                pagina(d.*caso.abas, d.*caso.aba);
                const auto passos = [&, como](forms::TF_DetailGrid5& janela) { fecha(janela, d, caso, como); };
                const QString titulo = QString::fromLatin1(caso.dialogo);
                if (titulo == "R-2050")
                    quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050>(passos);
                else if (titulo == "R-2060")
                    quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2060>(passos);
                else if (titulo == "R-4040")
                    quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR4040>(passos);
                else
                    quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR4080>(passos);
                clica(d.*caso.botao);
                script->clear();
                // Some time on the loop, as the user would take: a quit asked for would end it.
                QTest::qWait(50);
                EXPECT_EQ(saidas.quits, 0) << onde;
                EXPECT_TRUE(d.isVisible()) << onde;
                EXPECT_TRUE(lista->isVisible()) << onde;
            }
        clica(d.B_Sair);
    });
    QTimer::singleShot(0, lista.get(), [&] {
        lista->B_AlteraClick();
        EXPECT_EQ(saidas.quits, 0);
        lista->close();
    });
    // The run, with a bound: a run that does not end by itself is the failure.
    QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(qApp->exec(), 0);
    EXPECT_TRUE(detalheVisto);
    EXPECT_EQ(fechados, 12);
    EXPECT_EQ(saidas.quits, 1);
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4040 WHERE ID_REINF_APURACAO = " + marco
                    + " AND VALOR_LIQUIDO = 650"),
              "1");
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4080 WHERE ID_REINF_APURACAO = " + marco
                    + " AND VALOR_BRUTO = 2000 AND VALOR_IR = 30"),
              "1");
}

} // namespace
