// The data folder's disk failures in the three languages: the messages the data-access layer
// writes (the disk full, the disk failing, naming the database file) said in Portuguese, Spanish
// and English, alone or inside a longer text beside the lock's refusal, and through the dialogs
// service every window shows its messages with.
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/DiskFailure.h"
#include "platform/ui/DiskFailureText.h"
#include "platform/ui/LockRefusalDialogs.h"
#include "support/ScriptedDialogs.h"

namespace {

// One message in its three wordings. The Portuguese one doubles as the input the tests search and
// as the expected result for a language number that is not known.
struct Caso {
    const char* nome;
    const char* portugues; // as the data-access layer writes it
    const char* espanhol;
    const char* ingles;
};

// Later code picks entries by index: casos[0] is the full disk and casos[1] the failing one, so
// new cases go at the end. The first path holds an accent and its own parentheses, "cópia (2)", so
// a search that stopped at the first closing parenthesis would cut the file name short.
const Caso casos[] = {
    {"full", "O disco da pasta de dados está cheio (/d/cópia (2)/kavro-erp.db): libere espaço e tente de novo.",
     "El disco de la carpeta de datos está lleno (/d/cópia (2)/kavro-erp.db): libere espacio e inténtelo de nuevo.",
     "The data folder's disk is full (/d/cópia (2)/kavro-erp.db): free some space and try again."},
    {"failing",
     "O disco da pasta de dados falhou ao ler ou gravar (/d/kavro-erp.db): verifique o disco e tente de novo.",
     "El disco de la carpeta de datos falló al leer o grabar (/d/kavro-erp.db): revise el disco e inténtelo de "
     "nuevo.",
     "The data folder's disk failed to read or write (/d/kavro-erp.db): check the disk and try again."},
    {"full, no file told", "O disco da pasta de dados está cheio: libere espaço e tente de novo.",
     "El disco de la carpeta de datos está lleno: libere espacio e inténtelo de nuevo.",
     "The data folder's disk is full: free some space and try again."},
};

// Gives the wording expected for a language number: 2 is Spanish, 3 is English and every other
// number falls back to Portuguese.
QString em(const Caso& c, int idioma)
{
    return QString::fromUtf8(idioma == 2 ? c.espanhol : idioma == 3 ? c.ingles : c.portugues);
}

// The lock's refusal is not a disk failure; it is here to be mixed with the two disk messages in
// one text.
const QString trava = QString::fromUtf8(
    "A pasta de dados está sendo gravada por outra sessão (/d/kavro-erp.db): tente de novo em instantes.");
const QString travaEmIngles =
    QStringLiteral("The data folder is being written by another session (/d/kavro-erp.db): try again in a moment.");

TEST(DiskFailureText, TheMessageInEachLanguage)
{
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto achada = db::DiskFailure::findIn(c.portugues);
        // Fatal, because the result is dereferenced just below.
        ASSERT_TRUE(achada);
        // 7 stands for a number with no language of its own, for which Portuguese is expected.
        for (int idioma : {1, 2, 3, 7}) {
            SCOPED_TRACE(idioma);
            EXPECT_EQ(ui::diskFailureMessage(achada->failure, idioma), em(c, idioma == 7 ? 1 : idioma));
            // Text before and after the message has to come back untouched, so only the message's
            // own span may be replaced.
            const QString pendente = QStringLiteral("\nA alteração continua pendente.");
            EXPECT_EQ(ui::withDiskFailuresIn(QStringLiteral("Erro ao gravar. ") + em(c, 1) + pendente, idioma),
                      QStringLiteral("Erro ao gravar. ") + em(c, idioma == 7 ? 1 : idioma) + pendente);
        }
    }
    // Both failures and the lock's refusal in one text: each said in the language.
    const QString todas = em(casos[0], 1) + QLatin1Char('\n') + trava + QLatin1Char('\n') + em(casos[1], 1)
        + QStringLiteral("\ndisk I/O error");
    // The bare "disk I/O error" at the end is not one of the layer's sentences and stays as it is,
    // even beside three that are translated.
    EXPECT_EQ(ui::withDatabaseFailuresIn(todas, 3),
              em(casos[0], 3) + QLatin1Char('\n') + travaEmIngles + QLatin1Char('\n') + em(casos[1], 3)
                  + QStringLiteral("\ndisk I/O error"));
    // Engine errors in their raw form, an unrelated message and an empty text all pass through
    // unchanged.
    for (const char* texto : {"database or disk is full", "disk I/O error", "Empresa 99 não cadastrada.", ""})
        EXPECT_EQ(ui::withDatabaseFailuresIn(QString::fromUtf8(texto), 2), QString::fromUtf8(texto));
}

TEST(DiskFailureText, TheDialogsServiceSaysItInTheSessionsLanguage)
{
    auto mostrados = std::make_unique<testing_support::ScriptedDialogs>();
    // Taken before the move below: the dialogs service owns the object from then on, and the test
    // still needs to read what it was shown.
    testing_support::ScriptedDialogs& script = *mostrados;
    int idioma = 1;
    // The lambda holds the variable by reference, so each pass of the loop changes the session's
    // language without building the service again.
    ui::LockRefusalDialogs dialogos(std::move(mostrados), [&idioma] { return idioma; });
    for (idioma = 1; idioma <= 3; ++idioma) {
        SCOPED_TRACE(idioma);
        // Drops the previous pass's messages; the comparison below expects exactly two.
        script.clear();
        dialogos.messageDlg(em(casos[0], 1), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        dialogos.showMessage(em(casos[1], 1));
        EXPECT_EQ(script.texts(), (QStringList{em(casos[0], idioma), em(casos[1], idioma)}));
    }
}

} // namespace
