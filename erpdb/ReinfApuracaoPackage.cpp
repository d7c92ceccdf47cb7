// KAVRO_FIS.PKG_REINF_APURACAO: the apportionment's package. Every name is registered; the bodies
// that compute the events arrive with the engine and, until then, raise "not yet computed".
#include "erpdb/Routines.h"

namespace erpdb {

namespace {

constexpr const char* packageName = "KAVRO_FIS.PKG_REINF_APURACAO.";

struct Signature {
    const char* name;
    RoutineKind kind;
    int argCount;
    void (*body)(Call&) = nullptr; // null: not yet computed
};

// Procedures take P_ID_REINF_APURACAO first; the exclusions add P_ID_REINF_EVENTO, GERAREVENTOEXCLUSAO
// P_TIPO_EVENTO; the releases take only P_ID_REINF_EVENTO.
constexpr Signature signatures[] = {
    {"GERAREVENTOR1000", RoutineKind::Procedure, 1},
    {"APURARENTIDADESLIGADAS", RoutineKind::Procedure, 1},
    {"APURARPROCESSOSJUDICIAIS", RoutineKind::Procedure, 1},
    {"APURARSERVICOSTOMADOS", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2050", RoutineKind::Procedure, 1},
    {"APURARPRODUCAORURAL", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2060", RoutineKind::Procedure, 1},
    {"APURARCREDITOPESSOAFISICA", RoutineKind::Procedure, 1},
    {"APURARCREDITOPESSOAJURIDICA", RoutineKind::Procedure, 1},
    {"GERAREVENTOR4040", RoutineKind::Procedure, 1},
    {"GERAREVENTOR4080", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2098", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2099", RoutineKind::Procedure, 1},
    {"GERAREVENTOR4099", RoutineKind::Procedure, 1},
    {"REABRIRAPURACAO", RoutineKind::Procedure, 1},
    {"GERAREVENTOEXCLUSAOR2010", RoutineKind::Procedure, 1},
    {"GERAREVENTOEXCLUSAOR1050", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAOR2050", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAOR2055", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAOR2060", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAOR4010", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAOR4020", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAOR4040", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAOR4080", RoutineKind::Procedure, 2},
    {"GERAREVENTOEXCLUSAO", RoutineKind::Procedure, 2},
    {"LIBERARR2010EXCLUIDO", RoutineKind::Procedure, 1},
    {"LIBERARR2050EXCLUIDO", RoutineKind::Procedure, 1},
    {"LIBERARR2055EXCLUIDO", RoutineKind::Procedure, 1},
    {"LIBERARR2060EXCLUIDO", RoutineKind::Procedure, 1},
    {"LIBERARR4010EXCLUIDO", RoutineKind::Procedure, 1},
    {"LIBERARR4020EXCLUIDO", RoutineKind::Procedure, 1},
    {"LIBERARR4040EXCLUIDO", RoutineKind::Procedure, 1},
    {"LIBERARR4080EXCLUIDO", RoutineKind::Procedure, 1},
    {"BUSCAVERSAOREINF", RoutineKind::Function, 1},
    {"BUSCACODIGOVERSAOREINF", RoutineKind::Function, 1},
    {"PRIMEIRAAPURACAOSEMMOVTO", RoutineKind::Function, 1},
    {"PRIMEIRATRANSMISSAOR1000", RoutineKind::Function, 2},
    {"HABILITARDADOSCONTRIBUINTE", RoutineKind::Function, 2},
    {"HABILITARVALIDADECONTRIBUINTE", RoutineKind::Function, 2},
};

} // namespace

std::vector<std::string> pendingReinfRoutines()
{
    std::vector<std::string> names;
    for (const Signature& s : signatures)
        if (!s.body)
            names.push_back(std::string(packageName) + s.name);
    return names;
}

std::vector<Routine> reinfApuracaoPackage()
{
    std::vector<Routine> routines;
    for (const Signature& s : signatures) {
        const std::string name = std::string(packageName) + s.name;
        if (s.body)
            routines.push_back({name, s.kind, s.argCount, s.body});
        else
            routines.push_back({name, s.kind, s.argCount, [name](Call&) {
                                    throw RoutineError("ORA-20999: " + name
                                                       + " ainda não calculado neste banco de dados.");
                                }});
    }
    return routines;
}

} // namespace erpdb
