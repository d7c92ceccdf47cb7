// The data folder's lock refusal in the three languages: the one message the data-access layer
// writes (the folder written by another session, naming its database file) read back into its
// parts and said in Portuguese, Spanish and English, alone or inside a longer text, and through
// the dialogs service every window shows its messages with.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/db/LockRefusal.h"
#include "platform/ui/LockRefusalDialogs.h"
#include "platform/ui/LockRefusalText.h"
#include "support/ScriptedDialogs.h"

namespace {

struct Caso {
    const char* nome;
    const char* portugues; // as the data-access layer writes it
    const char* espanhol;
    const char* ingles;
};

const Caso casos[] = {
    {"written, the database file named",
     "A pasta de dados está sendo gravada por outra sessão (/d/kavro-erp.db): tente de novo em instantes.",
     "La carpeta de datos está siendo grabada por otra sesión (/d/kavro-erp.db): inténtelo de nuevo en unos instantes.",
     "The data folder is being written by another session (/d/kavro-erp.db): try again in a moment."},
    {"a folder whose name has parentheses",
     "A pasta de dados está sendo gravada por outra sessão (/d/cópia (2)/kavro-erp.db): tente de novo em instantes.",
     "La carpeta de datos está siendo grabada por otra sesión (/d/cópia (2)/kavro-erp.db): inténtelo de nuevo en unos "
     "instantes.",
     "The data folder is being written by another session (/d/cópia (2)/kavro-erp.db): try again in a moment."},
    {"no file could be told", "A pasta de dados está sendo gravada por outra sessão: tente de novo em instantes.",
     "La carpeta de datos está siendo grabada por otra sesión: inténtelo de nuevo en unos instantes.",
     "The data folder is being written by another session: try again in a moment."},
};

QString em(const Caso& c, int idioma)
{
    return QString::fromUtf8(idioma == 2 ? c.espanhol : idioma == 3 ? c.ingles : c.portugues);
}

TEST(LockRefusalText, TheMessageInEachLanguage)
{
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto achada = db::LockRefusal::findIn(c.portugues);
        ASSERT_TRUE(achada);
        EXPECT_EQ(achada->start, 0U);
        EXPECT_EQ(achada->length, std::string(c.portugues).size());
        EXPECT_EQ(achada->refusal.message(), c.portugues); // its parts read back whole
        for (int idioma : {1, 2, 3}) {
            SCOPED_TRACE(idioma);
            EXPECT_EQ(ui::lockRefusalMessage(achada->refusal, idioma), em(c, idioma));
            // Inside what a window shows: a heading before it, what became of the action after it.
            const QString pendente = QStringLiteral("\nLa modificación no fue grabada y sigue pendiente.");
            EXPECT_EQ(ui::withLockRefusalIn(QStringLiteral("Atenção!\r") + em(c, 1) + pendente, idioma),
                      QStringLiteral("Atenção!\r") + em(c, idioma) + pendente);
        }
        // A number outside the three is Portuguese.
        EXPECT_EQ(ui::lockRefusalMessage(achada->refusal, 7), em(c, 1));
    }
}

TEST(LockRefusalText, AClosingSessionIsSaidInEachLanguageAndNeverAsAWrite)
{
    const std::string portugues = db::closingSessionMessage("/d/kavro-erp.db");
    EXPECT_EQ(portugues, "Outra sessão está fechando o banco de dados (/d/kavro-erp.db): tente de novo em instantes.");
    EXPECT_FALSE(db::LockRefusal::findIn(portugues));
    const QString depois = QStringLiteral("\nO programa não pôde ser iniciado.");
    const struct {
        int idioma;
        const char* texto;
    } casos[] = {
        {1, "Outra sessão está fechando o banco de dados (/d/kavro-erp.db): tente de novo em instantes."},
        {2, "Otra sesión está cerrando la base de datos (/d/kavro-erp.db): inténtelo de nuevo en unos instantes."},
        {3, "Another session is closing the database (/d/kavro-erp.db): try again in a moment."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        EXPECT_EQ(ui::withLockRefusalIn(QString::fromStdString(portugues) + depois, c.idioma),
                  QString::fromUtf8(c.texto) + depois);
    }
}

TEST(LockRefusalText, SQLitesWordsAndOtherTextsStayAsTheyAre)
{
    // SQLite's words, with the files this layer writes after them, are the technical text: the
    // message they stand for is said in the language, the words themselves are not translated.
    const auto palavras = db::LockRefusal::findIn("database is locked: /d/kavro-erp.db\nSQL");
    ASSERT_TRUE(palavras);
    EXPECT_EQ(ui::lockRefusalMessage(palavras->refusal, 3),
              "The data folder is being written by another session (/d/kavro-erp.db): try again in a moment.");
    for (int idioma : {1, 2, 3})
        for (const char* texto : {"database is locked: /d/kavro-erp.db", "Empresa 99 não cadastrada.", ""})
            EXPECT_EQ(ui::withLockRefusalIn(QString::fromUtf8(texto), idioma), QString::fromUtf8(texto));
    // A text that holds the message and, as its technical part, SQLite's words: the message alone
    // changes. Two messages both do.
    const QString duas =
        em(casos[0], 1) + QStringLiteral("\n") + em(casos[1], 1) + QStringLiteral("\ndatabase is locked");
    EXPECT_EQ(ui::withLockRefusalIn(duas, 2),
              em(casos[0], 2) + QStringLiteral("\n") + em(casos[1], 2) + QStringLiteral("\ndatabase is locked"));
}

// Every window's messages go through the dialogs service: its texts reach the dialog that shows
// them in the language of the moment; the rest of the dialog is left as it was asked for.
TEST(LockRefusalText, TheDialogsServiceSaysItInTheSessionsLanguage)
{
    auto mostrados = std::make_unique<testing_support::ScriptedDialogs>();
    testing_support::ScriptedDialogs& script = *mostrados;
    int idioma = 1;
    ui::LockRefusalDialogs dialogos(std::move(mostrados), [&idioma] { return idioma; });
    for (idioma = 1; idioma <= 3; ++idioma) {
        SCOPED_TRACE(idioma);
        script.clear();
        const QString texto = em(casos[0], 1) + QStringLiteral("\nA alteração continua pendente.");
        dialogos.messageDlg(texto, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        dialogos.messageBox(QStringLiteral("Atenção!\r") + texto, QStringLiteral("Envio"), ui::MessageIcon::Warning,
                            ui::MessageButtons::OK);
        dialogos.showMessage(em(casos[1], 1));
        const QString esperado = em(casos[0], idioma) + QStringLiteral("\nA alteração continua pendente.");
        EXPECT_EQ(script.texts(),
                  (QStringList{esperado, QStringLiteral("Atenção!\r") + esperado, em(casos[1], idioma)}));
        ASSERT_EQ(script.shown().size(), 3U);
        EXPECT_EQ(script.shown()[1].caption, QStringLiteral("Envio"));
        EXPECT_EQ(script.shown()[1].icon, ui::MessageIcon::Warning);
        EXPECT_EQ(script.shown()[0].type, ui::MsgDlgType::Error);
    }
}

} // namespace
