// The session hand-over, the opening of the apportionment list, the leaving, and the data module.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "shell/EntryPoints.h"
#include "shell/U_KAVRO.h"
#include "support/LibraryFixture.h"

namespace {

using shell::GlobalForm;
using shell::ShowMode;

// The list form of the tests: counts its shows and, when modal, closes itself once shown.
class TestList : public QWidget {
public:
    // Qt::Window makes the form a top-level window although it has a parent; the parent still
    // deletes it, which ties its life to the application object.
    explicit TestList(QWidget* owner) : QWidget(owner, Qt::Window) { setObjectName("F_ApuracaoReinf"); }
    // Both counters are static because the form is made inside the factory and may already be
    // freed when a test reads them. SetUp zeroes them, so one test's counts do not reach the next.
    static inline int shows = 0;
    static inline int created = 0;

protected:
    void showEvent(QShowEvent*) override
    {
        // The zero timer fires from the event loop, after this show event has returned, so a modal
        // form ends its own wait without a user. A modeless form is left open for the test to look
        // at.
        ++shows;
        if (isModal())
            QTimer::singleShot(0, this, &QWidget::close);
    }
};

// It is a widget and an exception handler at once, because DBSync takes the handler from the
// widget kept in the F_Erro slot.
struct TestErrorDialog : QWidget, ui::ExceptionHandler {
    void handleException(QObject*, const std::exception& e) override { messages.push_back(e.what()); }
    std::vector<std::string> messages;
};

// Each test starts with a data module that exists but has no connection yet. A test that needs one
// calls DBSync with the fixture's handle, and one test relies on its absence.
class EntryPoints : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        makeContext();
        context->createDataModule();
        TestList::shows = 0;
        TestList::created = 0;
        // The form gets the owner passed in by the caller. Creations are counted here and shows in
        // the form, so a test can tell a form that was made but never shown from one that was
        // never made.
        context->setListFormFactory([](shell::LibraryContext&, QWidget* owner) -> QWidget* {
            ++TestList::created;
            return new TestList(owner);
        });
    }
    // The order argument goes into N_VALUE, by which the hand-over sorts the parameters, so a test
    // can insert the rows in a different order from the one it expects back.
    void sessionRow(const std::string& name, const std::string& value, double order)
    {
        sql("INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)", {name, value, order});
    }
    shell::TDataModule_Library& dm() { return context->dataModule(); }
};

// The rows go in with N_VALUE 2 and then 1, and the parameters come out as LANGUAGE, then SERVER
// NAME. OUTRO has the lowest order but no prefix, so it becomes no parameter and is the one row of
// three that survives.
TEST_F(EntryPoints, SessionRowsBecomeTheParametersInTheirOrder)
{
    sessionRow("*BDE*SERVER NAME", "X", 2);
    sessionRow("*BDE*LANGUAGE", "3", 1);
    sessionRow("OUTRO", "fica", 0);
    shell::DBSync(*context, handle);
    EXPECT_EQ(dm().Database1.Params(), (QStringList{"LANGUAGE=3", "SERVER NAME=X"}));
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 3);
    EXPECT_EQ(dm().Database1.Handle(), handle);
    // LIKE treats only % and _ as wildcards, so the asterisks match literally. An empty result
    // shows that the hand-over deletes the prefixed rows it has read.
    EXPECT_TRUE(rows("SELECT 1 FROM KAVRO.KAVRO_SESSION WHERE NAME LIKE '*BDE*%'").empty());
    EXPECT_EQ(rows("SELECT NAME FROM KAVRO.KAVRO_SESSION").size(), 1u);
}

// The prefix is removed wherever it occurs in a name, not just at the start: "*BDE*USER*BDE* NAME"
// loses both and becomes "USER NAME". The lower-case "*bde*" in "Chave*bde*" stays, because the
// match respects case.
TEST_F(EntryPoints, EveryOccurrenceOfThePrefixGoesCaseSensitively)
{
    sessionRow("*BDE*USER*BDE* NAME", "kavro", 1);
    sessionRow("*BDE*Chave*bde*", "v", 2);
    sessionRow("*bde*LANGUAGE", "2", 3); // not the prefix: neither read nor deleted
    shell::DBSync(*context, handle);
    EXPECT_EQ(dm().Database1.Params(), (QStringList{"USER NAME=kavro", "Chave*bde*=v"}));
    // The lower-case LANGUAGE row asked for 2, so the 1 here shows it was not read; the single row
    // left shows it was not deleted either.
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 1);
    EXPECT_EQ(rows("SELECT NAME FROM KAVRO.KAVRO_SESSION").size(), 1u);
}

TEST_F(EntryPoints, LanguageFromTheParameter)
{
    struct Case {
        const char* value;
        int expected;
    };
    // Just 2 and 3 select another language. Empty text, letters, and the numbers 4, 0 and -2 fall
    // back to 1, and so does nullptr, for which no row is inserted at all.
    const Case cases[] = {{"2", 2}, {"3", 3}, {"", 1}, {"abc", 1}, {"4", 1}, {"0", 1}, {"-2", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        // Starting from 2 makes the fallback visible: an expected 1 must have been set by the
        // hand-over and cannot be the value the dispatcher had before.
        dm().siLangDispatcher_Main.setActiveLanguage(2);
        if (c.value)
            sessionRow("*BDE*LANGUAGE", c.value, 1);
        // The hand-over also deletes the LANGUAGE row it reads, so the next case starts with an
        // empty session table and the cases can share one database.
        shell::DBSync(*context, handle);
        EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), c.expected);
    }
}

// The hand-over replaces the parameter list as a whole instead of merging into it. With no session
// rows the design-time entries vanish as well, and the language becomes 1.
TEST_F(EntryPoints, AnEmptySessionLeavesNoParameters)
{
    ASSERT_FALSE(dm().Database1.Params().isEmpty()); // the design-time ones
    shell::DBSync(*context, handle);
    EXPECT_TRUE(dm().Database1.Params().isEmpty());
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 1);
}

// The query is opened on the first handle so that the second hand-over has something to close. The
// test owns the second database and has to close it itself.
TEST_F(EntryPoints, ASecondHandOverClosesWhatWasOpenAndTakesTheNewHandle)
{
    shell::DBSync(*context, handle);
    db::Query query(context->session(), "Data_Base");
    query.SQL().Add("select 1 X from dual");
    query.Open();
    sqlite3* second = erpdb::openMemoryDatabase();
    erpdb::execute(second, "INSERT INTO KAVRO.KAVRO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '2', 1)");
    shell::DBSync(*context, second);
    // The query object outlives the change of handle: it is closed by the hand-over, and the same
    // object can be opened again on the new connection.
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(dm().Database1.Handle(), second);
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 2);
    query.Open(); // now on the new handle
    EXPECT_EQ(query.Fields(0).AsInteger(), 1);
    query.Close();
    // Database1 still holds the second handle here. Detaching comes first, because closing the
    // native handle before that would leave the module with a connection that no longer exists.
    dm().Database1.detachHandle();
    db::closeNativeHandle(second);
}

// DBSync makes the form in the F_Erro slot the application's exception handler. Freeing that form
// resets the handler to null, so the application keeps no pointer to a deleted dialog.
TEST_F(EntryPoints, InstallsTheErrorDialogAsExceptionHandler)
{
    auto* dialog = new TestErrorDialog;
    context->globalForm(GlobalForm::F_Erro) = dialog;
    shell::DBSync(*context, handle);
    EXPECT_EQ(context->application().exceptionHandler(), dialog);
    context->freeGlobalForm(GlobalForm::F_Erro);
    EXPECT_EQ(context->application().exceptionHandler(), nullptr);
}

// Dropping the table makes DBSync fail when it reads the session. The handler and the handle are
// in place by then and stay, while the parameters and the language, which depend on the rows, keep
// their earlier values. Moving the read forward in DBSync would break this.
TEST_F(EntryPoints, AFailureReadingTheSessionKeepsWhatWasDone)
{
    auto* dialog = new TestErrorDialog;
    context->globalForm(GlobalForm::F_Erro) = dialog;
    // A language other than the fallback 1 is set beforehand, so a reset to 1 during the failed
    // hand-over would be noticed.
    dm().siLangDispatcher_Main.setActiveLanguage(2);
    const QStringList before = dm().Database1.Params();
    sql("DROP TABLE KAVRO.KAVRO_SESSION");
    EXPECT_THROW(shell::DBSync(*context, handle), std::exception);
    EXPECT_EQ(context->application().exceptionHandler(), dialog);
    EXPECT_EQ(dm().Database1.Handle(), handle);
    EXPECT_EQ(dm().Database1.Params(), before);
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 2);
}

// A modal opening compares the local clock with the server's and refuses to show the list when
// they are too far apart in either direction. The cases put the limit between 2h59 and 3h01.
TEST_F(EntryPoints, ModalListAndTheClockCheck)
{
    struct Case {
        const char* name;
        double localMinusServer;
        bool shown;
    };
    // Differences are in days, so minutes are divided by 1440: 2h59 is 179 / 1440, about 0.1243,
    // and 3h01 is 181 / 1440, about 0.1257.
    const Case cases[] = {
        {"2h59 ahead", (2 * 60 + 59) / 1440.0, true},
        {"2h59 behind", -(2 * 60 + 59) / 1440.0, true},
        {"3h01 ahead", (3 * 60 + 1) / 1440.0, false},
        {"3h01 behind", -(3 * 60 + 1) / 1440.0, false},
        {"same time", 0, true},
    };
    shell::DBSync(*context, handle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestList::shows = 0;
        script->clear();
        // The local clock is set relative to the server clock, so only the difference matters and
        // not the date on which the test runs.
        localClock->set(serverClock->now() + c.localMinusServer);
        shell::Ex_F_ApuracaoReinf(*context, ShowMode::Modal);
        EXPECT_EQ(TestList::shows, c.shown ? 1 : 0);
        EXPECT_TRUE(context->F_ApuracaoReinf.isNull()); // freed in both cases, and the global follows
        if (c.shown) {
            EXPECT_TRUE(script->shown().empty());
        } else {
            // A refused opening puts up exactly one message, a warning with a single OK button,
            // and the list is never shown.
            ASSERT_EQ(script->shown().size(), 1u);
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Warning);
            EXPECT_EQ(script->shown()[0].buttons, ui::MsgDlgButtons(ui::MsgDlgBtn::OK));
        }
    }
    // The global pointer being null is not enough, since it could have been cleared while a form
    // lived on; this looks for leftover forms under the application object itself.
    EXPECT_TRUE(context->application().owner()->findChildren<TestList*>().isEmpty());
}

// Each modeless opening makes a new form and the global follows the newest one. The earlier form
// stays open but can no longer be reached through the global.
TEST_F(EntryPoints, ModelessListsIgnoreTheClockAndStay)
{
    shell::DBSync(*context, handle);
    // Five days is far beyond the limit that stops a modal opening, yet no message may appear
    // here.
    localClock->set(serverClock->now() + 5);
    shell::Ex_F_ApuracaoReinf(*context, ShowMode::Modeless);
    // QPointer turns null when its widget is deleted, so the checks below can tell a hidden form
    // from a freed one.
    QPointer<QWidget> first = context->F_ApuracaoReinf;
    shell::Ex_F_ApuracaoReinf(*context, ShowMode::Modeless);
    QPointer<QWidget> second = context->F_ApuracaoReinf;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_TRUE(script->shown().empty());
    second->close(); // only hides
    EXPECT_FALSE(second.isNull());
    EXPECT_EQ(context->F_ApuracaoReinf, second);
    delete second.data(); // freeing the form clears the global
    EXPECT_TRUE(context->F_ApuracaoReinf.isNull());
    EXPECT_FALSE(first.isNull());
}

// Without DBSync there is no connection to ask for the server time. One creation and no show prove
// the order: the form is made first, then the time is read, and the failure leaves the form
// behind.
TEST_F(EntryPoints, WithoutConnectionTheServerTimeFailsAfterTheFormWasCreated)
{
    EXPECT_THROW(shell::Ex_F_ApuracaoReinf(*context, ShowMode::Modal), std::exception);
    EXPECT_EQ(TestList::created, 1);
    EXPECT_EQ(TestList::shows, 0);
    EXPECT_FALSE(context->F_ApuracaoReinf.isNull()); // stays with the application object
}

TEST_F(EntryPoints, LibExitFreesInOrderAndKeepsTheMultiSelectionDialog)
{
    // The order matters to the end of the test, where index 3 is taken to be
    // F_PesquisaGlobal5Report, the form that LibExit leaves alive.
    const GlobalForm all[] = {GlobalForm::F_PesquisaGlobal, GlobalForm::F_PesquisaGlobal2,
                              GlobalForm::F_PesquisaGlobal5, GlobalForm::F_PesquisaGlobal5Report, GlobalForm::F_Erro};
    std::vector<QPointer<QWidget>> forms;
    for (GlobalForm f : all) {
        // Each form is owned by the application object, so the one that LibExit keeps is still
        // deleted when the context goes.
        auto* w = new QWidget(context->application().owner(), Qt::Window);
        context->globalForm(f) = w;
        forms.emplace_back(w);
    }
    shell::DBSync(*context, handle);
    shell::Ex_F_ApuracaoReinf(*context, ShowMode::Modeless);
    QPointer<QWidget> list = context->F_ApuracaoReinf;
    shell::LibExit(*context);
    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        // Both the form and its global slot are checked: four of the five forms must be freed with
        // their slots cleared, and the kept one must remain in both.
        const bool keeps = all[i] == GlobalForm::F_PesquisaGlobal5Report;
        EXPECT_EQ(forms[i].isNull(), !keeps);
        EXPECT_EQ(context->globalForm(all[i]).isNull(), !keeps);
    }
    EXPECT_EQ(context->DataModule_Library(), nullptr);
    EXPECT_TRUE(list.isNull());
    EXPECT_TRUE(context->left());
    EXPECT_EQ(context->application().exceptionHandler(), nullptr);
    // Destroying the context deletes the application object's remaining children, the kept form
    // among them, so nothing outlives the library.
    context.reset(); // unload frees the rest
    EXPECT_TRUE(forms[3].isNull());
}

// --- the data module

class DataModule : public testing_support::LibraryFixture {};

// Creating the data module turns the settings into parameters of Database1 but opens no
// connection. The lookup by "data_base" also shows that the database name is matched without
// regard to case.
TEST_F(DataModule, DesignTimeParametersCarryTheSettings)
{
    shell::Settings settings;
    settings.serverName = "KAVRO_PRD";
    settings.userName = "kavro";
    makeContext(settings);
    context->createDataModule();
    const db::Database& database = context->dataModule().Database1;
    EXPECT_EQ(database.DatabaseName(), QStringLiteral("Data_Base"));
    EXPECT_EQ(context->session().FindDatabase("data_base"), &database);
    EXPECT_EQ(database.paramValue("SERVER NAME"), QStringLiteral("KAVRO_PRD"));
    EXPECT_EQ(database.paramValue("USER NAME"), QStringLiteral("kavro"));
    EXPECT_EQ(database.paramValue("DEFAULT COMPANY"), QStringLiteral("1"));
    EXPECT_EQ(database.Params().size(), 21);
    EXPECT_FALSE(database.Connected());
    EXPECT_EQ(context->dataModule().siLangDispatcher_Main.ActiveLanguage(), 1);
}

TEST_F(DataModule, TranslationFileBesideTheHost)
{
    struct Case {
        const char* name;
        QByteArray content;
        bool active;
        int index;
    };
    // The language index counts from 0. One section gives index 0, while three sections give index
    // 1, the second, which is why the last check reads "b" from the Español section.
    const Case cases[] = {
        {"absent", {}, false, 0},
        {"one language", "[Português]\nGroupByBox=Agrupe\n", true, 0},
        {"three languages", "[Português]\nA=a\n[Español]\nA=b\n[English]\nA=c\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The localizer is filled while the data module is created, so each case needs a new
        // context and must have its file in place before createDataModule runs.
        makeContext();
        const QString path = QDir(hostDir.path()).filePath("traducaodevexpress.ini");
        QFile::remove(path);
        if (!c.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        context->createDataModule();
        EXPECT_EQ(context->dataModule().cxLocalizer.Active(), c.active);
        EXPECT_EQ(context->dataModule().cxLocalizer.LanguageIndex(), c.index);
    }
    EXPECT_EQ(context->dataModule().cxLocalizer.text("A", "x"), QStringLiteral("b"));
}

TEST_F(DataModule, AnUnreadableTranslationFileFailsTheCreation)
{
    makeContext();
    // A folder with the file's name exists but cannot be opened as a file. That gives a read
    // failure that does not depend on the rights of the user running the tests.
    ASSERT_TRUE(QDir(hostDir.path()).mkdir("traducaodevexpress.ini"));
    // The exception must also leave no half-made module behind: the context still reports null
    // afterwards.
    EXPECT_THROW(context->createDataModule(), core::Error);
    EXPECT_EQ(context->DataModule_Library(), nullptr);
}

TEST_F(DataModule, AfterConnectEnablesTheRoleAndSetsTheCompany)
{
    // The database and the settings get the same role password, so enabling the role succeeds and
    // the handler goes on to the company.
    erpdb::setRolePassword(handle, "KAVRO_USER", "s3gredo");
    sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (7, 'Sete', '1', 'SP')");
    shell::Settings settings;
    settings.rolePassword = "s3gredo";
    makeContext(settings);
    shell::TDataModule_Library& dm = attached();
    // Company 7 differs from the fallback 1, so the result can only come from the parameter.
    dm.Database1.setParams({"DEFAULT COMPANY=7"});
    dm.Database1AfterConnect(dm.Database1);
    EXPECT_EQ(shell::EmpresaAtual(), core::Variant(7));
    // The product is a double, and the company must still compare equal to the integer variant 7.
    dm.SetEmpresa(1.0 * 7);
    EXPECT_EQ(shell::EmpresaAtual(), core::Variant(7));
}

TEST_F(DataModule, AWrongRolePasswordFailsWithoutShowingIt)
{
    erpdb::setRolePassword(handle, "KAVRO_USER", "s3gredo");
    shell::Settings settings;
    settings.rolePassword = "palpite-errado";
    makeContext(settings);
    shell::TDataModule_Library& dm = attached();
    try {
        dm.Database1AfterConnect(dm.Database1);
        FAIL() << "the role was enabled with a wrong password";
    } catch (const core::Error& e) {
        // The error carries a user message and a technical text, and the configured password may
        // appear in neither. An exception of another type is not caught here and fails the test.
        EXPECT_EQ(std::string(e.what()).find("palpite-errado"), std::string::npos) << e.what();
        EXPECT_EQ(e.technical().find("palpite-errado"), std::string::npos) << e.technical();
    }
}

TEST_F(DataModule, DefaultCompanyThatIsNotANumberGivesOne)
{
    sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (1, 'Um', '1', 'SP')");
    makeContext();
    shell::TDataModule_Library& dm = attached();
    // Text that is no number and a missing parameter both end in company 1. Since setParams
    // replaces the whole list, the second pass really has no DEFAULT COMPANY entry.
    for (const QStringList& params : {QStringList{"DEFAULT COMPANY=abc"}, QStringList{}}) {
        dm.Database1.setParams(params);
        dm.Database1AfterConnect(dm.Database1);
        EXPECT_EQ(shell::EmpresaAtual(), core::Variant(1));
    }
}

} // namespace
