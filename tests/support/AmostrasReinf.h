// Unsigned EFD-Reinf event documents for tests and benchmarks, valid against the authority's
// v2_01_02 schemas once signed.
#pragma once
#include <string>

namespace testsupport {

// Builds unsigned R-1000 and R-2010 events as single-line UTF-8 strings, ready to be signed or put
// in a batch. Both use the contributor 12345678, whose digits also follow "ID1" in the default
// ids. The two default ids differ in their last digit, so one batch can hold both samples without
// repeating an Id. The R-2010 grows with the number of invoices asked for, and its totals are
// worked out from that number.
inline constexpr const char* kIdAmostra = "ID1123456780000002024030514070900042";
inline constexpr const char* kNsR1000 = "http://www.reinf.esocial.gov.br/schemas/evtInfoContribuinte/v2_01_02";
inline constexpr const char* kNsR2010 = "http://www.reinf.esocial.gov.br/schemas/evtTomadorServicos/v2_01_02";

/// An R-1000 (inclusion) with accented text, as one line with the UTF-8 declaration.
inline std::string amostraR1000(const std::string& id = kIdAmostra)
{
    // The first piece is a std::string so that the `+` chain joins strings; two character pointers
    // could not be added. The raw literals keep the XML's double quotes without escapes. `id` goes
    // in as it is, so it must not hold characters that XML reserves.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><Reinf xmlns=")") + kNsR1000 + R"(">)"
        + R"(<evtInfoContri id=")" + id + R"(">)"
        + "<ideEvento><tpAmb>2</tpAmb><procEmi>1</procEmi><verProc>Kavro 1.0</verProc></ideEvento>"
        + "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri>"
        + "<infoContri><inclusao><idePeriodo><iniValid>2024-01</iniValid></idePeriodo>"
        + "<infoCadastro><classTrib>99</classTrib><indEscrituracao>1</indEscrituracao>"
        + "<indDesoneracao>0</indDesoneracao><indAcordoIsenMulta>0</indAcordoIsenMulta><indSitPJ>0</indSitPJ>"
        + "<contato><nmCtt>José da Conceição</nmCtt><cpfCtt>12345678909</cpfCtt>"
        + "<foneFixo>1133334444</foneFixo><email>contato@empresa.com.br</email></contato>"
        + "</infoCadastro></inclusao></infoContri></evtInfoContri></Reinf>";
}

/// An R-2010 with `notas` invoices (the repeated group nfs), for size tests.
inline std::string amostraR2010(int notas, const std::string& id = "ID1123456780000002024030514070900043")
{
    // The invoices are numbered from 1 and differ in numDocto and obs alone, so the size grows
    // almost evenly with `notas`. With zero there is no nfs group and both totals are "0,00".
    std::string nfs;
    for (int i = 1; i <= notas; ++i) {
        const std::string n = std::to_string(i);
        nfs += "<nfs><serie>1</serie><numDocto>" + n + "</numDocto><dtEmissaoNF>2024-03-05</dtEmissaoNF>"
            + "<vlrBruto>1000,00</vlrBruto><obs>Nota de serviço número " + n + "</obs>"
            + "<infoTpServ><tpServico>100000001</tpServico><vlrBaseRet>1000,00</vlrBaseRet>"
            + "<vlrRetencao>110,00</vlrRetencao></infoTpServ></nfs>";
    }
    // The totals must agree with the invoices above: three of them at 1000,00 gross and 110,00
    // withheld give "3000,00" and "330,00". The product is an int, so `notas` may go up to 2147483
    // before it overflows. A change of the amounts in the loop has to be made here too.
    const std::string total = std::to_string(notas * 1000) + ",00";
    const std::string retencao = std::to_string(notas * 110) + ",00";
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><Reinf xmlns=")") + kNsR2010 + R"(">)"
        + R"(<evtServTom id=")" + id + R"(">)"
        + "<ideEvento><indRetif>1</indRetif><perApur>2024-03</perApur><tpAmb>2</tpAmb><procEmi>1</procEmi>"
        + "<verProc>Kavro 1.0</verProc></ideEvento>"
        + "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri>"
        + "<infoServTom><ideEstabObra><tpInscEstab>1</tpInscEstab><nrInscEstab>12345678000190</nrInscEstab>"
        + "<indObra>0</indObra><idePrestServ><cnpjPrestador>98765432000198</cnpjPrestador>" + "<vlrTotalBruto>" + total
        + "</vlrTotalBruto><vlrTotalBaseRet>" + total + "</vlrTotalBaseRet>" + "<vlrTotalRetPrinc>" + retencao
        + "</vlrTotalRetPrinc><indCPRB>0</indCPRB>" + nfs
        + "</idePrestServ></ideEstabObra></infoServTom></evtServTom></Reinf>";
}

} // namespace testsupport
