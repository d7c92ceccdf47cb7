#pragma once
// Which of R-4020's five pairs of base and value an invoice tax fills. The detail form's tax
// computation and the database's apportionment share this rule, so a row computed by one is what
// the other would compute.
#include <string>
#include <string_view>

namespace reinf {

struct RetencoesR4020 {
    bool ir = false;
    bool agregado = false;
    bool csll = false;
    bool cofins = false;
    bool pisPasep = false;

    bool algum() const { return ir || agregado || csll || cofins || pisPasep; }
};

/// The pairs filled by a tax type, from its description and the nature's `tributo` list: IR when the
/// description holds "IR"; aggregated when it holds "IVA" or the nature's list "AGREG"; CSLL, COFINS,
/// PIS/PASEP by their names. A tax holding CSLL with COFINS or PIS/PASEP is one aggregated
/// withholding: only its aggregate pair stays.
inline RetencoesR4020 retencoesR4020(std::string_view descricaoImposto, std::string_view tributoNatureza)
{
    // The words are ASCII: upper-casing the ASCII letters is enough.
    auto upper = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        return out;
    };
    const std::string imposto = upper(descricaoImposto);
    const std::string tributo = upper(tributoNatureza);
    auto has = [](const std::string& text, const char* word) { return text.find(word) != std::string::npos; };
    RetencoesR4020 r;
    r.ir = has(imposto, "IR");
    r.agregado = has(imposto, "IVA") || has(tributo, "AGREG");
    r.csll = has(imposto, "CSLL");
    r.cofins = has(imposto, "COFINS");
    r.pisPasep = has(imposto, "PIS") || has(imposto, "PASEP");
    if (r.csll && (r.pisPasep || r.cofins))
        r.csll = r.cofins = r.pisPasep = false;
    else
        r.agregado = false;
    return r;
}

} // namespace reinf
