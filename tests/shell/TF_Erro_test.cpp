// The error dialog as the application's exception handler: translation by the database, the
// technical text on the clipboard, and the road of the accounting inconsistencies.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>

#include <sqlite3.h>
#include <sys/resource.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"
#include "library/Startup.h"
#include "platform/core/Errors.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "shell/EntryPoints.h"
#include "shell/ErroComAviso.h"
#include "shell/TF_Erro.h"
#include "support/LibraryFixture.h"
#include "support/ScopedEnv.h"
#include "support/StoppedHolder.h"

namespace {

// Runs `action` once on the first visible window named `name`, from inside its modal loop;
// stops looking when it goes out of scope, so no watcher outlives its case.
class WhenVisible {
public:
    WhenVisible(const QString& name, std::function<void(QWidget*)> action)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, name, action] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == name && w->isVisible()) {
                    m_timer.stop();
                    action(w);
                    return;
                }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

class TFErro : public testing_support::LibraryFixture {
protected:
    TFErro() { comeca(); }
    /// The library started on the fixture's connection.
    void comeca()
    {
        makeContext();
        kavro::startUp(*context);
        shell::DBSync(*context, handle);
        erro = dynamic_cast<shell::TF_Erro*>(context->globalForm(shell::GlobalForm::F_Erro).data());
    }
    /// The library started again on a new database folder, `folder`.
    void comecaNaPasta(const QString& folder)
    {
        erpdb::createDatabase(folder);
        context.reset();
        db::closeNativeHandle(handle);
        handle = erpdb::openDatabase(folder);
        comeca();
    }
    /// An error raised in a handler of the library, as a button click would.
    void raise(std::function<void()> failing) { ui::guarded(nullptr, failing); }
    void runSql(const QString& text, std::function<void(db::Query&)> bind = {})
    {
        db::Query query(context->session(), "Data_Base");
        query.SQL().Add(text);
        if (bind)
            bind(query);
        query.ExecSQL();
    }
    void registra(const char* data, const char* documento)
    {
        sql("SELECT \"KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.REGISTRA_INCONSISTENCIA\"(?1, ?2, ?3, ?4, ?5, ?6)",
            {std::int64_t(1), data, std::string("NF ") + documento, "NFE", documento, "Conta contábil não informada"});
    }
    std::string inconsistenciasGravadas()
    {
        return std::get<std::int64_t>(rows("SELECT COUNT(*) FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO")[0][0]) == 0
            ? "nenhuma"
            : "alguma";
    }

    shell::TF_Erro* erro = nullptr;
};

TEST_F(TFErro, IsTheInstalledExceptionHandler)
{
    ASSERT_NE(erro, nullptr);
    EXPECT_EQ(context->application().exceptionHandler(), erro);
    EXPECT_EQ(erro->objectName(), "F_Erro");
    EXPECT_EQ(erro->size(), QSize(479, 208));
}

TEST_F(TFErro, ShowsTheDatabasesTranslationAndCopiesBothTexts)
{
    QString shown, copied, raw;
    WhenVisible watch1("F_Erro", [&](QWidget* w) {
        auto* dialog = static_cast<shell::TF_Erro*>(w);
        shown = dialog->Memo1->toPlainText();
        raw = dialog->MensagemTecnica();
        dialog->findChild<QAction*>("Copiarinformaestcnicas1")->trigger();
        copied = QApplication::clipboard()->text();
        const QString dir = QStringLiteral(KAVRO_BINARY_DIR) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(dialog->grab().save(dir + "/TF_Erro.png"));
        QTest::mouseClick(dialog->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
    });
    raise([&] { // company 99 does not exist
        runSql("BEGIN KAVRO.PKG_KAVRO.SET_EMPRESA(:empresa); END;",
               [](db::Query& q) { q.ParamByName("empresa").setAsFloat(99); });
    });

    EXPECT_FALSE(erro->isVisible());
    EXPECT_EQ(erro->size(), QSize(479, 208)); // a message of a line or two keeps the designed size
    EXPECT_EQ(shown.toStdString(), "Empresa 99 não cadastrada.");
    EXPECT_TRUE(raw.contains("ORA-20001: Empresa 99 não cadastrada.")) << raw.toStdString();
    EXPECT_EQ(copied.toStdString(),
              ("****** Mensagem Exibida ******\nEmpresa 99 não cadastrada.\n\n****** Mensagem Técnica ******\n" + raw)
                  .toStdString());
}

// A failure with a notice: the database words the failure, the notice follows it unchanged.
TEST_F(TFErro, ANoticeFollowsTheTranslatedFailure)
{
    QString shown;
    WhenVisible watch("F_Erro", [&](QWidget* w) {
        shown = static_cast<shell::TF_Erro*>(w)->Memo1->toPlainText();
        QTest::mouseClick(w->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
    });
    raise([] {
        throw shell::ErroComAviso(core::Error("ORA-20001: Empresa 99 não cadastrada."), "A alteração continua pendente.");
    });
    EXPECT_EQ(shown.toStdString(), "Empresa 99 não cadastrada.\nA alteração continua pendente.");
}

TEST_F(TFErro, EnterClosesTheDialog)
{
    bool closed = false;
    WhenVisible watch2("F_Erro", [&](QWidget* w) {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_Return);
        closed = !w->isVisible();
        if (!closed)
            w->close(); // never leave the test hanging in the dialog
    });
    raise([] { throw core::Error("ORA-20001: Período fechado."); });
    EXPECT_TRUE(closed);
    EXPECT_EQ(erro->Memo1->toPlainText(), "Período fechado.");
}

// The translation query cannot give a text: the user reads the original message.
void translationFails(sqlite3_context* c, int, sqlite3_value**)
{
    sqlite3_result_error(c, "no such function: mensagem_erro", -1);
}
void translationIsNull(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_null(c); }

TEST_F(TFErro, WithoutATranslationTheOriginalMessageIsShown)
{
    struct Caso {
        const char* nome;
        void (*funcao)(sqlite3_context*, int, sqlite3_value**);
        const char* tecnica;
    };
    for (const Caso& caso : {Caso{"a consulta falha", &translationFails, "Falha ao traduzir a mensagem"},
                             Caso{"o banco devolve nada", &translationIsNull, ""}}) {
        SCOPED_TRACE(caso.nome);
        ASSERT_EQ(sqlite3_create_function_v2(handle, "KAVRO.PKG_ERRO.MENSAGEM_ERRO", 1, SQLITE_UTF8, nullptr,
                                             caso.funcao, nullptr, nullptr, nullptr),
                  SQLITE_OK);
        QString shown;
        WhenVisible watch3("F_Erro", [&](QWidget* w) {
            shown = static_cast<shell::TF_Erro*>(w)->Memo1->toPlainText();
            static_cast<shell::TF_Erro*>(w)->SpeedButton1Click();
        });
        raise([] { throw core::Error("Falha de gravação: disco cheio"); });
        EXPECT_EQ(shown, "Falha de gravação: disco cheio");
        EXPECT_TRUE(erro->MensagemTecnica().startsWith("Falha de gravação: disco cheio"));
        EXPECT_TRUE(erro->MensagemTecnica().contains(caso.tecnica)) << erro->MensagemTecnica().toStdString();
    }
}

TEST_F(TFErro, ACtbOnlineMessageListsTheInconsistenciesThenClearsThem)
{
    registra("2026-12-02", "11");
    registra("2026-12-01", "10");
    int rowsShown = -1;
    QString periodo, primeiro;
    bool erroShown = false;
    WhenVisible watch4("F_Erro", [&](QWidget* w) {
        erroShown = true;
        w->close();
    });
    WhenVisible watch5("F_ProcessarContabilizacaoInconsistencia", [&](QWidget* w) {
        auto* janela = static_cast<forms::TF_ProcessarContabilizacaoInconsistencia*>(w);
        rowsShown = janela->cxGrid1->ViewRowCount();
        primeiro = janela->cxGrid1->displayedText(0, *janela->cxGrid1->columnByField("DOCUMENTO"));
        periodo = janela->sPeriodoContabil;
        EXPECT_EQ(janela->cxGrid1->footerText(*janela->cxGrid1->columnByField("CODIGO_EMPRESA")), "Total:2");
        QTest::mouseClick(janela->findChild<QToolButton*>("B_Sair"), Qt::LeftButton);
    });
    // The marker may sit anywhere in the message.
    raise([] { throw core::Error("ORA-20100: Falha na integração CTB_ONLINE do lançamento 77"); });

    EXPECT_EQ(rowsShown, 2);
    EXPECT_EQ(primeiro, "10"); // ordered by date
    EXPECT_EQ(periodo, "15/12/2026 a 15/12/2026");
    EXPECT_FALSE(erroShown); // the raw message itself is not shown
    EXPECT_EQ(inconsistenciasGravadas(), "nenhuma");
}

TEST_F(TFErro, TheInconsistenciesAreClearedWhateverHappensToTheWindow)
{
    struct Caso {
        const char* nome;
        bool comLinhas;
        bool janelaFalha;
        bool mostraErro;
    };
    for (const Caso& caso :
         {Caso{"janela fechada de imediato", true, false, false},
          Caso{"nenhuma inconsistência: sem janela", false, false, false}, Caso{"a janela falha", true, true, true}}) {
        SCOPED_TRACE(caso.nome);
        if (caso.comLinhas)
            registra("2026-12-01", "10");
        if (caso.janelaFalha)
            erro->setJanelaInconsistencias([]() -> std::unique_ptr<shell::JanelaInconsistencias> {
                throw core::Error("Falha ao criar a janela");
            });
        bool janelaShown = false;
        QString erroText;
        WhenVisible watch6("F_ProcessarContabilizacaoInconsistencia", [&](QWidget* w) {
            janelaShown = true;
            w->close();
        });
        WhenVisible watch7("F_Erro", [&](QWidget* w) {
            erroText = static_cast<shell::TF_Erro*>(w)->Memo1->toPlainText();
            w->close();
        });
        raise([] { throw core::Error("CTB_ONLINE: lançamento sem conta"); });
        QApplication::processEvents();
        EXPECT_EQ(inconsistenciasGravadas(), "nenhuma");
        EXPECT_EQ(janelaShown, caso.comLinhas && !caso.janelaFalha);
        EXPECT_EQ(!erroText.isEmpty(), caso.mostraErro);
        if (caso.mostraErro) {
            EXPECT_TRUE(erro->MensagemTecnica().contains("Falha ao criar a janela"));
        }
        // The prepared rows are gone too: a later posting starts afresh.
        runSql(QString("BEGIN") + "  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;");
        EXPECT_EQ(inconsistenciasGravadas(), "nenhuma");
    }
}

// A write refused for the folder's lock, as the user meets it: another process holds the write
// lock of the folder's file past the wait, as a sqlite3 shell in a transaction does (nothing
// written yet) or a session stopped inside its commit (its pages in the WAL), and the error dialog
// shows the message the data-access layer gives, naming the file, at once.
TEST_F(TFErro, AWriteRefusedForTheFoldersLockShowsTheLockMessage)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("pasta");
    const testsupport::ScopedEnv wait(db::busyWaitVariable, "1");
    comecaNaPasta(folder);
    const std::string file = QDir(folder).absoluteFilePath(erpdb::dataFileName).toStdString();
    for (const auto lock : {testsupport::StoppedHolder::Lock::Reserved, testsupport::StoppedHolder::Lock::Exclusive}) {
        SCOPED_TRACE(lock == testsupport::StoppedHolder::Lock::Reserved ? "nothing written" : "inside its commit");
        testsupport::StoppedHolder holder(file, lock);
        ASSERT_TRUE(holder.holds()) << holder.why();
        EXPECT_EQ(testsupport::sqliteLockOf(holder.pid(), file), "WRITE");
        QString shown;
        std::chrono::steady_clock::time_point refused, shownAt;
        WhenVisible watch9("F_Erro", [&](QWidget* w) {
            shownAt = std::chrono::steady_clock::now();
            shown = static_cast<shell::TF_Erro*>(w)->Memo1->toPlainText();
            static_cast<shell::TF_Erro*>(w)->SpeedButton1Click();
        });
        raise([&] {
            try {
                runSql("UPDATE KAVRO.USUARIO SET NOME = NOME");
            } catch (...) {
                refused = std::chrono::steady_clock::now();
                throw;
            }
        });
        EXPECT_EQ(shown.toStdString(),
                  "A pasta de dados está sendo gravada por outra sessão (" + file + "): tente de novo em instantes.");
        EXPECT_TRUE(erro->MensagemTecnica().contains(QString::fromStdString("database is locked: " + file)))
            << erro->MensagemTecnica().toStdString();
        EXPECT_LT(shownAt - refused, std::chrono::milliseconds(900)); // no second wait for the lock
    }
}

// The folder's lock refusal in each language of the session, as the error dialog shows it: alone,
// and followed by what became of the action, whose notice its caller gives in that language. The
// technical text keeps SQLite's words.
TEST_F(TFErro, TheLockMessageIsSaidInTheSessionsLanguage)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("pasta");
    const testsupport::ScopedEnv wait(db::busyWaitVariable, "1");
    comecaNaPasta(folder);
    db::OwnedHandle outra(erpdb::openDatabase(folder));
    erpdb::executeScript(outra.get(), "BEGIN IMMEDIATE");
    struct Idioma {
        int numero;
        const char* abertura; // up to the files
        const char* fecho;
        const char* aviso;
    };
    const Idioma idiomas[] = {
        {1, "A pasta de dados está sendo gravada por outra sessão (", "): tente de novo em instantes.",
         "A alteração continua pendente."},
        {2, "La carpeta de datos está siendo grabada por otra sesión (", "): inténtelo de nuevo en unos instantes.",
         "La modificación sigue pendiente."},
        {3, "The data folder is being written by another session (", "): try again in a moment.",
         "The change is still pending."},
    };
    QString arquivos; // as the first language names them
    for (const Idioma& idioma : idiomas)
        for (const bool comAviso : {false, true}) {
            SCOPED_TRACE(std::to_string(idioma.numero) + (comAviso ? " with the notice" : ""));
            context->dataModule().siLangDispatcher_Main.setActiveLanguage(idioma.numero);
            QString shown;
            WhenVisible watch("F_Erro", [&](QWidget* w) {
                auto* dialog = static_cast<shell::TF_Erro*>(w);
                shown = dialog->Memo1->toPlainText();
                QApplication::processEvents();
                EXPECT_EQ(dialog->Memo1->verticalScrollBar()->maximum(), 0); // shown whole
                QTest::mouseClick(w->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
            });
            raise([&] {
                try {
                    runSql("UPDATE KAVRO.USUARIO SET NOME = NOME");
                } catch (const core::Error& e) {
                    if (comAviso)
                        throw shell::ErroComAviso(e, idioma.aviso);
                    throw;
                }
            });
            const QString abertura = QString::fromUtf8(idioma.abertura);
            const QString fim =
                QString::fromUtf8(idioma.fecho) + (comAviso ? "\n" + QString::fromUtf8(idioma.aviso) : QString());
            ASSERT_TRUE(shown.startsWith(abertura) && shown.endsWith(fim)) << shown.toStdString();
            const QString nomeados = shown.mid(abertura.size(), shown.size() - abertura.size() - fim.size());
            if (arquivos.isEmpty())
                arquivos = nomeados;
            EXPECT_EQ(nomeados, arquivos);
            EXPECT_TRUE(nomeados.contains(QDir(folder).absoluteFilePath(erpdb::dataFileName)))
                << nomeados.toStdString();
            EXPECT_TRUE(erro->MensagemTecnica().contains("database is locked: "))
                << erro->MensagemTecnica().toStdString();
        }
    erpdb::executeScript(outra.get(), "ROLLBACK");
}

// A write the folder's disk refuses, full (no page more than the file holds) or failing at the
// commit (no byte more of this process's files), as the error dialog shows it in each language of
// the session: the data file named, followed by what became of the action; the technical text
// keeps SQLite's words.
TEST_F(TFErro, AFullOrFailingDiskIsSaidInTheSessionsLanguage)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("pasta");
    comecaNaPasta(folder);
    const std::string file = QDir(folder).absoluteFilePath(erpdb::dataFileName).toStdString();
    ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE \"KAVRO.TESTE_DISCO\" (CARGA BLOB)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    struct Disco {
        bool cheio;
        const char* palavras; // SQLite's
        const char* ditos[3]; // up to the file, in each language
    };
    const Disco discos[] = {
        {true,
         "database or disk is full: ",
         {"O disco da pasta de dados está cheio (", "El disco de la carpeta de datos está lleno (",
          "The data folder's disk is full ("}},
        {false,
         "disk I/O error: ",
         {"O disco da pasta de dados falhou ao ler ou gravar (",
          "El disco de la carpeta de datos falló al leer o grabar (",
          "The data folder's disk failed to read or write ("}},
    };
    const char* fechos[2][3] = {{"): libere espaço e tente de novo.", "): libere espacio e inténtelo de nuevo.",
                                 "): free some space and try again."},
                                {"): verifique o disco e tente de novo.", "): revise el disco e inténtelo de nuevo.",
                                 "): check the disk and try again."}};
    const char* avisos[] = {"A alteração continua pendente.", "La modificación sigue pendiente.",
                            "The change is still pending."};
    for (const Disco& disco : discos)
        for (int idioma = 1; idioma <= 3; ++idioma) {
            SCOPED_TRACE(std::string(disco.palavras) + std::to_string(idioma));
            context->dataModule().siLangDispatcher_Main.setActiveLanguage(idioma);
            QString shown;
            WhenVisible watch("F_Erro", [&](QWidget* w) {
                shown = static_cast<shell::TF_Erro*>(w)->Memo1->toPlainText();
                QTest::mouseClick(w->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
            });
            raise([&] {
                try {
                    if (disco.cheio) {
                        sql("PRAGMA max_page_count = 1");
                        runSql("INSERT INTO KAVRO.TESTE_DISCO VALUES (randomblob(300000))");
                    } else {
                        rlimit antes{};
                        ::getrlimit(RLIMIT_FSIZE, &antes);
                        const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
                        rlimit nenhum = antes;
                        nenhum.rlim_cur = 0;
                        ::setrlimit(RLIMIT_FSIZE, &nenhum);
                        const auto solta = qScopeGuard([&] {
                            ::setrlimit(RLIMIT_FSIZE, &antes);
                            std::signal(SIGXFSZ, sinal);
                        });
                        runSql("INSERT INTO KAVRO.TESTE_DISCO VALUES (randomblob(300000))");
                    }
                } catch (const core::Error& e) {
                    throw shell::ErroComAviso(e, avisos[idioma - 1]);
                }
            });
            sql("PRAGMA max_page_count = 1000000000");
            EXPECT_EQ(shown.toStdString(),
                      disco.ditos[idioma - 1] + file + fechos[disco.cheio ? 0 : 1][idioma - 1] + "\n"
                          + avisos[idioma - 1]);
            EXPECT_TRUE(erro->MensagemTecnica().contains(QString::fromStdString(disco.palavras + file)))
                << erro->MensagemTecnica().toStdString();
        }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM \"KAVRO.TESTE_DISCO\"")[0][0], erpdb::SqlValue(std::int64_t(0)));
}

// A message longer than the dialog's designed size holds, as the lock's naming every file of a
// folder deep in the user's home: the dialog grows to show it whole, within the screen, and the
// next short message finds it at its designed size again.
TEST_F(TFErro, ALongMessageShowsWhole)
{
    std::string files;
    for (const char* schema : {"erp", "KAVRO", "KAVRO_FIN", "KAVRO_FIS", "KAVRO_MAT", "KAVRO_NFE", "KAVRO_PCP",
                               "KAVRO_PEC", "KAVRO_RH", "KAVRO_VEN"})
        files += std::string(files.empty() ? "" : ", ") + "/home/contabilidade/.local/share/kavro-reinf/demo/" + schema
            + ".db";
    const std::string longa = "A pasta de dados está sendo gravada por outra sessão (" + files
        + "; outras sessões aguardam a vez): tente de novo em instantes.";
    for (const char* texto : {longa.c_str(), "Empresa 99 não cadastrada."}) {
        SCOPED_TRACE(texto);
        QSize tamanho;
        bool inteira = false, naTela = false;
        WhenVisible watch("F_Erro", [&](QWidget* w) {
            auto* dialog = static_cast<shell::TF_Erro*>(w);
            QApplication::processEvents();
            tamanho = dialog->size();
            inteira = dialog->Memo1->verticalScrollBar()->maximum() == 0;
            naTela = dialog->screen()->availableGeometry().contains(dialog->frameGeometry());
            QTest::mouseClick(w->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
        });
        raise([&] { throw core::Error(texto, "database is locked"); });
        EXPECT_TRUE(inteira);
        EXPECT_TRUE(naTela);
        if (texto == longa.c_str())
            EXPECT_GT(tamanho.height(), 208);
        else
            EXPECT_EQ(tamanho, QSize(479, 208));
        EXPECT_EQ(tamanho.width(), 479);
    }
}

TEST_F(TFErro, ASilentAbortNeverReachesTheDialog)
{
    bool shown = false;
    WhenVisible watch8("F_Erro", [&](QWidget* w) {
        shown = true;
        w->close();
    });
    raise([] { throw core::Abort(); });
    QTest::qWait(30);
    EXPECT_FALSE(shown);
}

} // namespace
