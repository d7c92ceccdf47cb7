// The shared database routines on an in-memory ERP database.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include "platform/core/Errors.h"
#include "platform/db/Query.h"
#include "shell/U_KAVRO.h"
#include "support/LibraryFixture.h"

namespace {

using namespace shell;

// Checks the shared database, session, sequence and dialog routines against an in-memory SQLite
// database. The fixture's SetUp stores two companies and makes number 2 the session's company,
// which the session and logo tests rely on. RegistroAlteradoTest builds on it with a one-row table
// and a query with cached updates. Two tests cut the database off by detaching the handle and
// clearing the parameters, to show which calls manage without it. File dialogs and questions are
// answered from a script that also records what was shown.
class UKavro : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        attached();
        sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (1, 'Transportes São João "
            "Ltda', '1', 'SP')");
        sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (2, 'Açúcar Ribeirão', '2', "
            "'SP')");
        // Company 2 becomes the session's company. SessionValues expects EmpresaAtual to return
        // it, and setLogo writes to the same row because LogotipoEmpresa takes no company
        // argument; a change here has to be made in both places.
        sql("SELECT \"KAVRO.PKG_KAVRO.SET_EMPRESA\"(2)");
    }
    // Encodes a 4 by 3 image of one colour in memory. PNG is lossless, so size and pixel colour
    // can be compared exactly once the bytes have been through the database.
    QByteArray png(QColor color)
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Stores raw bytes as company 2's logo, so that a real image and bytes that are no image go in
    // the same way. ASSERT_EQ returns from this helper alone, not from the calling test, and needs
    // it to return void.
    void setLogo(const QByteArray& bytes)
    {
        sqlite3_stmt* stmt = nullptr;
        // Prepared as it stands: the table by the name the database file holds it under.
        ASSERT_EQ(sqlite3_prepare_v2(handle, "UPDATE \"KAVRO_FIS.EMPRESA\" SET LOGOTIPO = ?1 WHERE CODIGO_EMPRESA = 2",
                                     -1, &stmt, nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on how
        // long `bytes` lives.
        sqlite3_bind_blob(stmt, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
};

TEST_F(UKavro, RazaoSocialEmpresa)
{
    // The name is stored in mixed case and comes back in upper case, accented letters included. An
    // unknown code gives an empty string, not an error.
    EXPECT_EQ(RazaoSocialEmpresa(1), QStringLiteral("TRANSPORTES SÃO JOÃO LTDA"));
    EXPECT_EQ(RazaoSocialEmpresa(2.0), QStringLiteral("AÇÚCAR RIBEIRÃO"));
    EXPECT_EQ(RazaoSocialEmpresa(99), QString());
}

TEST_F(UKavro, AllCompaniesWithoutTouchingTheDatabase)
{
    // With the handle detached and the parameters cleared, a lookup cannot succeed. The last line
    // of the test is the control: code 1 throws, so the three codes at or below zero were answered
    // without a query.
    context->dataModule().Database1.detachHandle();
    context->dataModule().Database1.setParams({});
    for (double codigo : {0.0, -1.0, -0.5}) {
        SCOPED_TRACE(codigo);
        EXPECT_EQ(RazaoSocialEmpresa(codigo), QStringLiteral("<Todas>"));
    }
    EXPECT_ANY_THROW(RazaoSocialEmpresa(1));
}

TEST_F(UKavro, SessionValues)
{
    EXPECT_EQ(UsuarioBanco(), QStringLiteral("KAVRO"));
    // The type is checked apart from the value, so that a floating-point 2 would not pass for the
    // integer one.
    const core::Variant empresa = EmpresaAtual();
    EXPECT_EQ(empresa.type(), core::VariantType::Integer);
    EXPECT_EQ(empresa, core::Variant(2));
    // Exact equality holds as long as serverClock stands still between the two calls.
    EXPECT_EQ(DataHoraServidor(), serverClock->now());
    EXPECT_EQ(DataHoraSessao(), serverClock->now());
}

TEST_F(UKavro, ProximoSequencial)
{
    // Blanks around the name and its letter case make no difference: both spellings advance one
    // sequence. The test compares with `first + 1`, so it does not depend on the sequence's
    // starting value.
    const double first = ProximoSequencial(QStringLiteral("  kavro_fis.sq_empresa "));
    EXPECT_EQ(ProximoSequencial(QStringLiteral("KAVRO_FIS.SQ_EMPRESA")), first + 1);
}

TEST_F(UKavro, ProximoSequencialFailureNamesTheTrimmedSequence)
{
    struct Case {
        const char* given;
        const char* message;
    };
    // The message carries the name trimmed but in the letter case given. The empty name leaves two
    // blanks in a row in the text.
    const Case cases[] = {
        {" kavro_fis.sq_x ", "Sequence kavro_fis.sq_x não existe!"},
        {"sq_nenhuma", "Sequence sq_nenhuma não existe!"},
        {"dual; delete from kavro_fis.empresa", "Sequence dual; delete from kavro_fis.empresa não existe!"},
        {"", "Sequence  não existe!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        try {
            ProximoSequencial(QString::fromUtf8(c.given));
            ADD_FAILURE() << "no error";
        } catch (const core::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Both companies are still there, so the third name, with a DELETE after the semicolon, was
    // not run as a statement.
    EXPECT_EQ(rows("SELECT 1 FROM KAVRO_FIS.EMPRESA").size(), 2u);
}

TEST_F(UKavro, BuscaValor)
{
    EXPECT_EQ(BuscaValor("KAVRO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", core::Variant(2.0)),
              core::Variant("Açúcar Ribeirão"));
    // The extra condition is joined to the key: e is company 2, so o.CODIGO_EMPRESA = 2 - 1 picks
    // company 1, whose name comes back.
    EXPECT_EQ(BuscaValor("KAVRO_FIS.EMPRESA e, KAVRO_FIS.EMPRESA o", "o.RAZAO_SOCIAL", "e.CODIGO_EMPRESA",
                         "o.CODIGO_EMPRESA = e.CODIGO_EMPRESA - 1", core::Variant(2)),
              core::Variant("Transportes São João Ltda"));
    // A missing row and a row whose column is null both give a null value; the caller cannot tell
    // them apart. SetUp leaves NOME_FANTASIA unset.
    EXPECT_TRUE(BuscaValor("KAVRO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", core::Variant(5)).isNull());
    EXPECT_TRUE(BuscaValor("KAVRO_FIS.EMPRESA", "NOME_FANTASIA", "CODIGO_EMPRESA", "", core::Variant(1)).isNull());
    // The key is bound, never spliced into the text.
    EXPECT_TRUE(
        BuscaValor("KAVRO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", core::Variant("1 OR 1=1")).isNull());
}

TEST_F(UKavro, LogotipoEmpresa)
{
    EXPECT_FALSE(LogotipoEmpresa().has_value()); // no picture
    setLogo(png(Qt::red));
    const std::optional<QImage> logo = LogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(4, 3));
    EXPECT_EQ(logo->pixelColor(0, 0), QColor(Qt::red));
    setLogo("not a picture");
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    // The bytes stored just before would give an empty result anyway. What this step adds is that
    // no exception escapes without a database, unlike RazaoSocialEmpresa(1) above.
    context->dataModule().Database1.detachHandle();
    context->dataModule().Database1.setParams({});
    EXPECT_FALSE(LogotipoEmpresa().has_value()); // even without a database
}

class RegistroAlteradoTest : public UKavro {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, since the table and the query below need the database
        // it prepares.
        UKavro::SetUp();
        sql("CREATE TABLE KAVRO_FIS.TESTE_ALTERADO (ID NUMBER PRIMARY KEY, NOME VARCHAR2(20), VALOR NUMBER(15,2), FOTO "
            "BLOB)");
        sql("INSERT INTO KAVRO_FIS.TESTE_ALTERADO (ID, NOME, VALOR) VALUES (1, 'Ana', 10.5)");
        query = std::make_unique<db::Query>(context->session(), "Data_Base");
        query->SQL().Add("SELECT ID, NOME, VALOR, FOTO FROM KAVRO_FIS.TESTE_ALTERADO");
        query->setCachedUpdates(true);
    }
    std::unique_ptr<db::Query> query;
};

TEST_F(RegistroAlteradoTest, StatesThatDecideNothing)
{
    EXPECT_FALSE(RegistroAlterado(nullptr));
    EXPECT_FALSE(RegistroAlterado(query.get())); // closed
    query->Open();
    EXPECT_FALSE(RegistroAlterado(query.get())); // browsing
    query->Edit();
    EXPECT_FALSE(RegistroAlterado(query.get()));
    // Setting a field is not enough to count as a change: the new value equals the one fetched, so
    // the record is still unaltered.
    query->FieldByName("NOME").setAsString("Ana"); // the same value typed again
    query->FieldByName("VALOR").setAsFloat(10.5);
    EXPECT_FALSE(RegistroAlterado(query.get()));
    query->Cancel();
    query->Close();
    query->SQL().Clear();
    query->SQL().Add("SELECT ID, NOME FROM KAVRO_FIS.TESTE_ALTERADO WHERE 1 = 0");
    query->Open();
    EXPECT_FALSE(RegistroAlterado(query.get())); // empty
}

TEST_F(RegistroAlteradoTest, InsertStateCountsAnyNonNullField)
{
    query->Open();
    query->Append();
    EXPECT_FALSE(RegistroAlterado(query.get()));
    // Zero differs from null, and in insert state there is no fetched value to compare with, so it
    // counts as data.
    query->FieldByName("VALOR").setAsFloat(0); // any non-null field, a default too
    EXPECT_TRUE(RegistroAlterado(query.get()));
}

// Needs the old value of a field in edit state to be the value fetched, not the one being typed.
TEST_F(RegistroAlteradoTest, EditStateSeesAChangedValueOrBlob)
{
    query->Open();
    query->Edit();
    query->FieldByName("VALOR").setAsFloat(11);
    EXPECT_TRUE(RegistroAlterado(query.get()));
    // Cancel drops the change to VALOR, so the second result comes from FOTO alone, which was null
    // when fetched.
    query->Cancel();
    query->Edit();
    // The hexadecimal escape ends at 'P', which is no hexadecimal digit, so the first byte is
    // 0x89.
    query->FieldByName("FOTO").setAsBytes("\x89PNG");
    EXPECT_TRUE(RegistroAlterado(query.get()));
}

TEST_F(UKavro, NomeArquivoExcel)
{
    const QString existing = QDir(hostDir.path()).filePath("dados.xlsx");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString fresh = QDir(hostDir.path()).filePath("novo.xls");

    // `chosen` without a value means the file dialog was cancelled; `answer` without one means
    // that no question is expected. `asked` says whether a second dialog must have appeared.
    struct Case {
        const char* name;
        std::optional<QString> chosen;
        std::optional<ui::DialogResult> answer;
        QString expected;
        bool asked;
    };
    const Case cases[] = {
        {"cancelled", std::nullopt, std::nullopt, QString(), false},
        {"new file", fresh, std::nullopt, fresh, false},
        {"existing, replace", existing, ui::DialogResult::Yes, existing, true},
        {"existing, keep", existing, ui::DialogResult::No, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the script for each case makes shown()[0] the file dialog of this case and
        // shown()[1] its question.
        script->clear();
        script->answerFile(c.chosen);
        if (c.answer)
            script->answer(*c.answer);
        EXPECT_EQ(NomeArquivoExcel(), c.expected);
        ASSERT_GE(script->shown().size(), 1u);
        const ui::FileDialogOptions& options = script->shown()[0].file;
        EXPECT_EQ(options.filter, QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"));
        EXPECT_EQ(options.title, QStringLiteral("Exportar dados do grid"));
        EXPECT_EQ(options.defaultExt, QStringLiteral("Null"));
        EXPECT_EQ(script->shown().size(), c.asked ? 2u : 1u);
        if (c.asked) {
            EXPECT_EQ(script->shown()[1].text, QStringLiteral("Arquivo já existe. Deseja substituí-lo?"));
            EXPECT_EQ(script->shown()[1].type, ui::MsgDlgType::Confirmation);
            EXPECT_EQ(script->shown()[1].buttons, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No);
        }
    }
}

TEST_F(UKavro, AbreQueryHandsTheOpenQueryToTheCaller)
{
    std::unique_ptr<db::Query> query;
    db::Query& opened = AbreQuery(query, "SELECT CODIGO_EMPRESA FROM KAVRO_FIS.EMPRESA ORDER BY 1");
    EXPECT_EQ(&opened, query.get());
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(query->RecordCount(), 2);
    EXPECT_EQ(query->SQL().Count(), 1);
}

TEST_F(UKavro, SmallHelpers)
{
    const core::TDateTime dia = core::EncodeDateTime(2025, 3, 4, 15, 30, 0);
    EXPECT_EQ(DataPadrao(dia), dia);
    // A zero or negative date is replaced by today's local date without its time, while a real one
    // keeps its time, here 15:30.
    EXPECT_EQ(DataPadrao(core::TDateTime()), localClock->now().datePart());
    EXPECT_EQ(DataPadrao(core::TDateTime(-3)), localClock->now().datePart());
    EXPECT_EQ(IIf(true, "s", "n"), core::Variant("s"));
    EXPECT_EQ(IIf(core::Variant(0), "s", "n"), core::Variant("n"));
    EXPECT_EQ(IIf(core::Variant(), "s", "n"), core::Variant("n"));
    const QString temp = DiretorioTemporario();
    // The closing separator lets a caller append a file name directly.
    EXPECT_TRUE(temp.endsWith(QDir::separator()));
    EXPECT_TRUE(QDir(temp).exists());
}

} // namespace
