// Captions of the platform's dialogs per language and the conversion of file-dialog filters.
#include <gtest/gtest.h>

#include "platform/ui/DialogCaptions.h"

namespace {

using ui::MsgDlgBtn;
using ui::MsgDlgType;

// Runs tables of inputs through the functions that supply dialog texts and prepare file names and
// filters, comparing plain strings. Language 1 gives Portuguese, 2 Spanish and 3 English, and the
// numbers 0 and 7 fall back to Portuguese.
TEST(DialogCaptions, TitlesPerLanguage)
{
    struct Case {
        MsgDlgType type;
        int language;
        const char* expected;
    };
    // Language 7 stands for a number without texts of its own. The custom type has no title, so it
    // gives an empty string.
    const Case cases[] = {
        {MsgDlgType::Confirmation, 1, "Confirmação"},
        {MsgDlgType::Error, 1, "Erro"},
        {MsgDlgType::Information, 1, "Informação"},
        {MsgDlgType::Warning, 1, "Advertência"},
        {MsgDlgType::Error, 2, "Error"},
        {MsgDlgType::Information, 2, "Información"},
        {MsgDlgType::Warning, 2, "Advertencia"},
        {MsgDlgType::Confirmation, 2, "Confirmación"},
        {MsgDlgType::Confirmation, 3, "Confirm"},
        {MsgDlgType::Information, 3, "Information"},
        {MsgDlgType::Warning, 7, "Advertência"},
        {MsgDlgType::Custom, 1, ""},
    };
    for (const Case& c : cases) {
        // The trace shows type and language as numbers, enough to find the failing row.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + "/" + std::to_string(c.language));
        EXPECT_EQ(ui::dialogTitle(c.type, c.language).toStdString(), c.expected);
    }
}

TEST(DialogCaptions, ButtonsPerLanguage)
{
    struct Case {
        MsgDlgBtn button;
        int language;
        const char* expected;
    };
    // The ampersand marks the shortcut letter and is part of the expected text. Retry stays
    // "&Retry" in language 1, although language 2 has its own word.
    const Case cases[] = {
        {MsgDlgBtn::Yes, 1, "&Sim"},      {MsgDlgBtn::No, 1, "&Não"},          {MsgDlgBtn::Cancel, 1, "Cancela"},
        {MsgDlgBtn::OK, 1, "OK"},         {MsgDlgBtn::Abort, 1, "&Aborta"},    {MsgDlgBtn::Retry, 1, "&Retry"},
        {MsgDlgBtn::Yes, 2, "&Sí"},       {MsgDlgBtn::No, 2, "&No"},           {MsgDlgBtn::Cancel, 2, "Cancela"},
        {MsgDlgBtn::Abort, 2, "&Aborta"}, {MsgDlgBtn::Retry, 2, "&Reintenta"}, {MsgDlgBtn::Help, 2, "&Ayuda"},
        {MsgDlgBtn::Yes, 3, "&Yes"},      {MsgDlgBtn::Cancel, 3, "Cancel"},    {MsgDlgBtn::No, 0, "&Não"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.button)) + "/" + std::to_string(c.language));
        EXPECT_EQ(ui::buttonCaption(c.button, c.language).toStdString(), c.expected);
    }
}

TEST(DialogCaptions, OriginalFiltersBecomeQtFilters)
{
    // Name and patterns alternate between bars. The pattern written in the name is replaced by the
    // real one, listed as given and in lower case, so both spellings match where file names are
    // case-sensitive.
    EXPECT_EQ(ui::qtFileFilter(QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS")),
              QStringLiteral("Excel XLSX (*.XLSX *.xlsx);;Excel XLS (*.XLS *.xls)"));
    // Semicolons become spaces. *.pfx is already lower case and appears once, while *.P12 gains
    // *.p12.
    EXPECT_EQ(ui::qtFileFilter(QStringLiteral("Certificados|*.pfx;*.P12")),
              QStringLiteral("Certificados (*.pfx *.P12 *.p12)"));
    EXPECT_EQ(ui::qtFileFilter(QString()), QString());
}

TEST(DialogCaptions, DefaultExtensionOnlyForANameWithoutOne)
{
    // The extension is added exactly as given, after a dot; "Null" is ordinary text here, not a
    // missing value.
    EXPECT_EQ(ui::withDefaultExtension(QStringLiteral("/tmp/dados"), QStringLiteral("Null")),
              QStringLiteral("/tmp/dados.Null"));
    EXPECT_EQ(ui::withDefaultExtension(QStringLiteral("/tmp/dados.xlsx"), QStringLiteral("Null")),
              QStringLiteral("/tmp/dados.xlsx"));
    // With no default extension the name must come back unchanged, without a trailing dot.
    EXPECT_EQ(ui::withDefaultExtension(QStringLiteral("/tmp/dados"), QString()), QStringLiteral("/tmp/dados"));
}

} // namespace
