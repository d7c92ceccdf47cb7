#pragma once
// The texts of the trip-monitoring export: its queries over the ERP database, held for the
// export, which runs outside the library and turns their rows into the contract's Viagem,
// Entrega, NotaFiscal and Item (each column alias names an element of its type in upper case
// with underscores). Every value is a named bind parameter. The settings query reads the service
// password (web_service_senha): whoever runs it never logs, shows or dumps that row.
#include <string>

namespace TripExportQueries {

/// 1. A company's trip-monitoring settings. Binds :codigo_empresa.
extern const std::string settings;
/// 2. The trip of a load, one row. Binds :sequencial_romaneio.
extern const std::string trip;
/// 3. The load's deliveries, one row per delivery place in loading order, with CODIGO_CLIENTE
/// and SEQUENCIAL_LOCAL_ENTREGA (0: the customer's own address) for query 4. The load set is
/// the load itself when it has no transshipment loads, and its transshipment loads. Binds
/// :sequencial_romaneio.
extern const std::string deliveries;
/// 4. The invoices of one delivery, with sequencial_nota_saida for query 5. Binds
/// :sequencial_romaneio, :sequencial_local_entrega, :codigo_cliente.
extern const std::string invoices;
/// 5. The product items of one issued invoice. Binds :SEQUENCIAL_NOTA_SAIDA.
extern const std::string items;

} // namespace TripExportQueries
