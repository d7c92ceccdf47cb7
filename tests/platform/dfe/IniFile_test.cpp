// The INI class: reading rules, names without case, order, typed values and the text form.
#include "platform/dfe/IniFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"

using dfe::IniFile;

TEST(IniFile, RegrasDeLeitura)
{
    // The byte order mark is skipped, CR LF and bare LF both end a line, and the last line needs
    // no ending. Blanks around section names, keys and values are dropped, and so are lines before
    // the first section or without an equals sign.
    const auto ini = IniFile::FromText("\xEF\xBB\xBF;;;;;;;;;;;;;; ENDERECOS ;;;;;;;;;;;;;;\r\n"
                                       "solta=antes de toda secao\r\n"
                                       "  [ Reinf_P ]  \r\n"
                                       "  EnviarLoteEventos_1.40 = https://x.test/a.svc   \r\n"
                                       "; comentario=nao\r\n"
                                       "linha sem igual\r\n"
                                       "url=https://x.test/?a=1&b=2\n"
                                       "vazio=\n"
                                       "repetida=1\r\n"
                                       "REPETIDA=2\r\n"
                                       "[reinf_p]\r\n"
                                       "outra=3");
    // The later [reinf_p] header reopens the first section instead of starting another, and the
    // spelling seen first is the one kept.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Reinf_P"})) << "one section, whatever the case";
    EXPECT_EQ(ini.ReadString("REINF_P", "enviarloteeventos_1.40", ""), "https://x.test/a.svc");
    EXPECT_EQ(ini.ReadString("Reinf_P", "url", ""), "https://x.test/?a=1&b=2") << "split at the first '='";
    EXPECT_TRUE(ini.ValueExists("Reinf_P", "vazio"));
    // The default stands in only for a missing key; a key that is present but empty gives the
    // empty string.
    EXPECT_EQ(ini.ReadString("Reinf_P", "vazio", "padrao"), "");
    EXPECT_EQ(ini.ReadString("Reinf_P", "repetida", ""), "2");
    // The repeated key keeps its first position and spelling although its value is the later one,
    // 2.
    EXPECT_EQ(ini.ReadSection("Reinf_P"),
              (std::vector<std::string>{"EnviarLoteEventos_1.40", "url", "vazio", "repetida", "outra"}));
    EXPECT_FALSE(ini.ValueExists("Reinf_P", "; comentario"));
    EXPECT_FALSE(ini.ValueExists("Reinf_P", "solta"));
    EXPECT_FALSE(ini.SectionExists("Reinf_H"));
    EXPECT_TRUE(ini.ReadSection("Reinf_H").empty());
    EXPECT_EQ(ini.ReadString("Reinf_H", "x", "padrao"), "padrao");
}

TEST(IniFile, ValoresTipados)
{
    const auto ini = IniFile::FromText("[s]\ni=42\nneg=-7\nruim=4x\nb1=1\nb0=0\nbt=True\nbn=nao\nf=2.21\nfv=2,21\n");
    EXPECT_EQ(ini.ReadInteger("s", "i", 0), 42);
    EXPECT_EQ(ini.ReadInteger("s", "neg", 0), -7);
    // A number followed by other characters is refused as a whole: 4x gives the default 9, not 4.
    EXPECT_EQ(ini.ReadInteger("s", "ruim", 9), 9);
    EXPECT_EQ(ini.ReadInteger("s", "falta", 9), 9);
    EXPECT_TRUE(ini.ReadBool("s", "b1", false));
    // The defaults in these checks are mostly the opposite of the expected value, so falling back
    // to the default would make them fail.
    EXPECT_FALSE(ini.ReadBool("s", "b0", true));
    EXPECT_TRUE(ini.ReadBool("s", "bt", false));
    // The word nao is understood as false; were it unreadable, the default true would come back.
    EXPECT_FALSE(ini.ReadBool("s", "bn", true));
    EXPECT_TRUE(ini.ReadBool("s", "ruim", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "f", 0), 2.21);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "fv", 7), 7) << "the comma is not the INI's decimal form";
}

TEST(IniFile, EscritaETextoVoltamIguais)
{
    IniFile ini;
    ini.WriteString("Geral", "Texto", "ação = sim; [não]");
    ini.WriteInteger("Geral", "Numero", -3);
    ini.WriteBool("Geral", "Flag", true);
    ini.WriteFloat("Geral", "Versao", 1.51);
    // A line break inside a value would split it over two lines of the text form, so CR and LF
    // each come out as a blank.
    ini.WriteString("Geral", "Quebra", "a\r\nb");
    ini.WriteString("Outra", "k", "v");
    // Names match without case, so this replaces -3 in the existing entry, which keeps its place
    // and its spelling Numero.
    ini.WriteString("GERAL", "numero", "5");
    EXPECT_EQ(ini.ToText(),
              "[Geral]\r\nTexto=ação = sim; [não]\r\nNumero=5\r\nFlag=1\r\nVersao=1.51\r\nQuebra=a  b\r\n"
              "\r\n[Outra]\r\nk=v\r\n");
    const auto volta = IniFile::FromText(ini.ToText());
    // The first value holds =, ; and brackets. It survives because a line is split only at its
    // first equals sign.
    EXPECT_EQ(volta.ToText(), ini.ToText());

    ini.DeleteKey("geral", "FLAG");
    EXPECT_FALSE(ini.ValueExists("Geral", "Flag"));
    ini.EraseSection("outra");
    EXPECT_FALSE(ini.SectionExists("Outra"));
}

TEST(IniFile, Arquivos)
{
    // The process id keeps parallel runs apart, and the removal clears what an earlier run with
    // the same id may have left.
    const auto pasta = std::filesystem::temp_directory_path() / ("kavro-ini-" + std::to_string(::getpid()));
    std::filesystem::remove_all(pasta);
    // The folder sub does not exist yet, so saving has to create the missing folders.
    const std::string arquivo = (pasta / "sub" / "a.ini").string();
    IniFile ini;
    ini.WriteString("S", "k", "ç");
    ini.SaveToFile(arquivo);
    EXPECT_EQ(IniFile::LoadFromFile(arquivo).ReadString("S", "k", ""), "ç");
    // A file in Windows-1252 reads as UTF-8 text.
    dfe::writeFile(arquivo, "[S]\r\nk=\xE7\r\n");
    // A lone E7 byte is not valid UTF-8, which is what makes the reader treat the file as
    // single-byte text.
    EXPECT_EQ(IniFile::LoadFromFile(arquivo).ReadString("S", "k", ""), "ç");
    // A missing file raises an error instead of passing for an empty INI.
    EXPECT_THROW(IniFile::LoadFromFile((pasta / "nao-existe.ini").string()), dfe::EDFeException);
    std::filesystem::remove_all(pasta);
}
